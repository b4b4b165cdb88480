// Shared by the SDL back-end's files.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include "plat/backend.h"

namespace plat::sdl {

// A window's own drawing state, kept while another window draws in the shared context.
struct GlState {
  uint32_t enabled = 0;  // switches, one bit each
  GLint viewport[4] = {}, scissor[4] = {};
  GLfloat clearColor[4] = {}, color[4] = {};
  GLint matrixMode = 0;
  GLfloat projection[16] = {}, modelview[16] = {}, texture[16] = {};
  GLdouble clipPlanes[6][4] = {};
  GLint blend[4] = {};
  GLint alphaFunc = 0;
  GLfloat alphaRef = 0;
  GLint shadeModel = 0, polygonMode[2] = {};
  GLfloat lineWidth = 1, pointSize = 1;
  GLint stipplePattern = 0, stippleRepeat = 1;
  GLfloat zoom[2] = {1, 1};
  GLint texEnvMode = 0, texture2D = 0, listBase = 0, depthFunc = 0, logicOp = 0;
  GLboolean colorMask[4] = {}, depthMask = 0;
  GLint unpackAlign = 4, unpackRowLen = 0, unpackSkipRows = 0, unpackSkipPix = 0, packAlign = 4, packRowLen = 0;
  void save();           // from the context
  void restore() const;  // into the context
};

// Native data of a window. All windows draw with the one context of the share root, each
// into its own framebuffer object, with its own drawing state; children's pictures are
// composed onto their top-level window's surface.
struct Native {
  SDL_Window* sdl = nullptr;  // top-level windows only
  bool surface = false;       // has its framebuffer
  GLuint fbo = 0, tex = 0;  // depth and stencil: one buffer all windows share
  int fbW = 0, fbH = 0;
  // Top-level windows: the composed picture (made for reading it back) and a framebuffer
  // that reads children's.
  GLuint compFbo = 0, compRb = 0, readFbo = 0;
  int compW = 0, compH = 0;
  bool presented = false;
  bool swapSet = false;  // swap interval set for its drawable
  GlState state;         // while another window's is loaded
};

inline Native* nat(const Window* w) { return static_cast<Native*>(w->native); }

// GL 3.0 entry points the layer itself needs, looked up once.
struct GlProcs {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
  PFNGLCLEARBUFFERFVPROC ClearBufferfv;
  PFNGLCLEARBUFFERFIPROC ClearBufferfi;
  PFNGLACTIVETEXTUREPROC ActiveTexture;
  PFNGLBINDBUFFERPROC BindBuffer;
  PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate;
  PFNGLGENQUERIESPROC GenQueries;
  PFNGLDELETEQUERIESPROC DeleteQueries;
  PFNGLBEGINQUERYPROC BeginQuery;
  PFNGLENDQUERYPROC EndQuery;
  PFNGLGETQUERYOBJECTUIVPROC GetQueryObjectuiv;
};
extern GlProcs gl;

// The share-group root: a hidden window and the one context, made at start.
extern SDL_Window* gRoot;
extern SDL_GLContext gRootCtx;

bool glStart();  // loads the entry points (root context current)
bool surfaceCreate(Window* win);
void surfaceDestroy(Window* win);
void surfaceResize(Window* win, int w, int h);
void glForgetAll();

bool isHeadless();
Window* windowOf(Uint32 windowId);

// Back-end operations implemented in the other files.
bool glMakeCurrentOp(Window* win);
bool glShareCurrentOp();
bool glPresentOp(Window* win);
bool glReadOp(Window* win, uint8_t* rgba, bool composite);
bool glFormatOp(Window* win, GLFormat* out);
void* glProcOp(const char* name);
bool glPickBeginOp(Window* win);
void glPickNameOp(uint32_t name, bool named);
bool glPickEndOp(uint32_t* name);

bool windowCreateOp(Window* win);
void windowDestroyOp(Window* win);
void windowTitleOp(Window* win);
bool windowIconOp(Window* win, const uint8_t* rgba, int w, int h);
void windowShowOp(Window* win, int cmd);
void windowGeometryOp(Window* win);
void windowMinSizeOp(Window* win);
void windowRaiseOp(Window* win, bool focus);
void frameExtentsOp(const Window* win, int* l, int* t, int* r, int* b);
void screenSizeOp(int* w, int* h);
void screenSizeOfOp(const Window* win, int* w, int* h);

bool cursorPosOp(int* x, int* y);
bool warpOp(int x, int y);
void captureOp(Window* top, bool on);
void* cursorSystemOp(int id);
void* cursorImageOp(const uint8_t* rgba, int w, int h, int hx, int hy);
void cursorFreeOp(void* native);
void cursorApplyOp(void* native);
void cursorVisibleOp(bool show);
bool numLockOp();
bool clipSetOp(const std::string& utf8);
bool clipGetOp(std::string* utf8);
bool clipHasOp();

}  // namespace plat::sdl
