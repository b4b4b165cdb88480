// The one GL context, per-window framebuffer objects and presenting.
#include <dlfcn.h>
#include <glob.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/background.h"
#include "plat/font.h"
#include "plat/keptbylibrary.h"
#include "plat/sdl/sdl_internal.h"
#include "util/log.h"

namespace plat::sdl {

GlProcs gl;
SDL_Window* gRoot = nullptr;
SDL_GLContext gRootCtx = nullptr;

namespace {

// The window whose drawing state is loaded in the context (nullptr: the share root's), and
// the drawable the context is current on.
Window* gCur = nullptr;
SDL_Window* gDrawable = nullptr;
GlState gRootState;   // the share root's, while a window's is loaded
GlState gFreshState;  // a new context's, which a new window starts from

template <typename T>
bool load(T& slot, const char* name) {
  slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
  return slot != nullptr;
}

// The context current on `drawable` (the root's when null, or whichever it is on).
bool contextOn(SDL_Window* drawable) {
  if (!gRootCtx) return false;
  if (!drawable) drawable = gDrawable ? gDrawable : gRoot;
  if (gDrawable == drawable && SDL_GL_GetCurrentContext() == gRootCtx) return true;
  if (SDL_GL_MakeCurrent(drawable, gRootCtx) != 0) {
    __clibLog("platform: SDL_GL_MakeCurrent(): %s", SDL_GetError());
    gDrawable = nullptr;
    return false;
  }
  gDrawable = drawable;
  return true;
}

GlState& stateOf(Window* win) { return win ? nat(win)->state : gRootState; }

// The hit-test pass (glPick*): its framebuffer, one occlusion query per name given (kept from
// pass to pass), and the switches it turns off with their values before it.
struct PickPass {
  struct Name {
    uint32_t name;
    bool named;
  };
  GLuint fbo = 0, rb = 0;
  std::vector<GLuint> queries;
  std::vector<Name> names;
  Window* win = nullptr;  // while a pass runs
  bool failed = false;    // a query could not be made: the pass hits nothing
  GLint viewport[4] = {};
  uint32_t enabled = 0;
};
PickPass gPick;
// Selection mode never rasterises, so these never kept a primitive from a hit.
constexpr GLenum kPickOff[] = {GL_SCISSOR_TEST, GL_ALPHA_TEST,   GL_DEPTH_TEST,
                               GL_STENCIL_TEST, GL_LINE_STIPPLE, GL_POLYGON_STIPPLE};

// Binds the framebuffer of the window whose state is loaded (the pick framebuffer while a pass
// runs for it).
void rebindCurrent() {
  Native* n = gCur ? nat(gCur) : nullptr;
  if (gPick.win && gPick.win == gCur) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, gPick.fbo);
    return;
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, n ? n->fbo : 0);
}

// Loads the window's drawing state (nullptr: the root's) and binds its framebuffer.
bool switchTo(Window* win) {
  if (win && (!nat(win) || !nat(win)->surface)) return false;
  if (!contextOn(nullptr)) return false;
  if (gCur != win) {
    stateOf(gCur).save();
    stateOf(win).restore();
    gCur = win;
  }
  rebindCurrent();
  return true;
}

// State a framebuffer operation must not be disturbed by, and must leave as found: writes
// reach every pixel and channel, pixel reads pack tightly into client memory.
struct SavedState {
  GLboolean scissor;
  GLboolean color[4];
  GLboolean depthMask;
  GLint stencilMask, activeTex, tex, rb;
  GLint packAlign, packRowLen, packSkipRows, packSkipPix, packBuf;
  SavedState() {
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_COLOR_WRITEMASK, color);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTex);
    gl.ActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlign);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLen);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &packSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &packSkipPix);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuf);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  ~SavedState() {
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glColorMask(color[0], color[1], color[2], color[3]);
    glDepthMask(depthMask);
    glStencilMask(static_cast<GLuint>(stencilMask));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(tex));
    gl.ActiveTexture(static_cast<GLenum>(activeTex));
    gl.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(rb));
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuf));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlign);
    glPixelStorei(GL_PACK_ROW_LENGTH, packRowLen);
    glPixelStorei(GL_PACK_SKIP_ROWS, packSkipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, packSkipPix);
  }
};

// The depth and stencil buffer every window's framebuffer uses: windows draw one at a time
// in the one context, and none keeps depth from one frame to the next, so one buffer as large
// as the largest window serves them all (rendering covers the part all attachments share).
struct SharedDepth {
  GLuint rb = 0;
  int w = 0, h = 0;
};
SharedDepth gDepth;
std::vector<Native*> gSurfaces;  // windows with a framebuffer

// Grows the shared buffer to cover w x h and attaches it again wherever it was. The caller
// binds its framebuffer afterwards.
bool depthCover(int w, int h) {
  if (gDepth.rb && gDepth.w >= w && gDepth.h >= h) return true;
  const int nw = std::max(w, gDepth.w), nh = std::max(h, gDepth.h);
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint rb = 0;
  gl.GenRenderbuffers(1, &rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, nw, nh);
  if (glGetError() != GL_NO_ERROR) {
    gl.DeleteRenderbuffers(1, &rb);
    __clibLog("platform: depth buffer %dx%d not made", nw, nh);
    return false;
  }
  for (Native* s : gSurfaces) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, s->fbo);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
  }
  if (gDepth.rb) gl.DeleteRenderbuffers(1, &gDepth.rb);
  gDepth = SharedDepth{rb, nw, nh};
  return true;
}

// (Re)allocates the window's framebuffer, keeping the old picture anchored at the top-left
// corner. Leaves it bound.
bool allocFramebuffer(Native* n, int w, int h) {
  SavedState saved;
  if (!depthCover(w, h)) return false;
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.GenFramebuffers(1, &fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gDepth.rb);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, n->fbo);
    gl.DeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    __clibLog("platform: framebuffer %dx%d incomplete", w, h);
    return false;
  }
  const GLfloat black[4] = {0, 0, 0, 0};
  gl.ClearBufferfv(GL_COLOR, 0, black);
  gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
  if (n->fbo) {
    const int cw = n->fbW < w ? n->fbW : w;
    const int ch = n->fbH < h ? n->fbH : h;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, n->fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // GL rows count from the bottom: the top rows of the old picture stay on top.
    gl.BlitFramebuffer(0, n->fbH - ch, cw, n->fbH, 0, h - ch, cw, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.DeleteFramebuffers(1, &n->fbo);
    glDeleteTextures(1, &n->tex);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  n->fbo = fbo;
  n->tex = tex;
  n->fbW = w;
  n->fbH = h;
  return true;
}

bool ensureComposite(Native* n, int w, int h) {
  if (n->compFbo && n->compW == w && n->compH == h) return true;
  if (!n->compFbo) {
    gl.GenFramebuffers(1, &n->compFbo);
    gl.GenRenderbuffers(1, &n->compRb);
  }
  GLint rb = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, n->compRb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  gl.BindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(rb));
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, n->compFbo);
  gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, n->compRb);
  n->compW = w;
  n->compH = h;
  return gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

struct Clip {
  int l, t, r, b;
};

// Calls put(native, x0, y0, clip) for each visible child of `win` and, after it, its own
// children: x0, y0 is the child's client origin and `clip` the part of it shown, both in
// top-level coordinates (rows from the top); ox, oy is win's client origin.
template <typename Put>
void forChildren(Window* win, int ox, int oy, Clip clip, const Put& put) {
  for (Window* c : win->children) {
    if (!c->visible || c->destroying || !nat(c) || !nat(c)->tex) continue;
    Native* cn = nat(c);
    const int x0 = ox + c->x, y0 = oy + c->y;
    const Clip cc{std::max(x0, clip.l), std::max(y0, clip.t), std::min(x0 + cn->fbW, clip.r),
                  std::min(y0 + cn->fbH, clip.b)};
    if (cc.l >= cc.r || cc.t >= cc.b) continue;
    put(cn, x0, y0, cc);
    forChildren(c, x0, y0, cc, put);
  }
}

// The top-level's picture with its children on it, in its composite framebuffer (for reading
// back what a present shows).
bool compose(Native* n, Window* top) {
  const int W = n->fbW, H = n->fbH;
  // Software GL may still be rendering into a child's texture that is about to be copied.
  glFinish();
  if (!ensureComposite(n, W, H)) return false;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, n->fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, n->compFbo);
  gl.BlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, n->readFbo);
  forChildren(top, 0, 0, Clip{0, 0, W, H}, [H](Native* cn, int x0, int y0, Clip cc) {
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cn->tex, 0);
    const int sl = cc.l - x0, sr = cc.r - x0, st = cc.t - y0, sb = cc.b - y0;
    gl.BlitFramebuffer(sl, cn->fbH - sb, sr, cn->fbH - st, cc.l, H - cc.b, cc.r, H - cc.t, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
  });
  gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  return true;
}

// The part `c` of a window's picture whose top-left corner lies at x0, y0, drawn as one
// textured quad (texture on, replacing; pixel coordinates with rows from the top). Texel
// centres fall on pixel centres: the copy is exact.
void drawPicture(const Native* n, int x0, int y0, Clip c) {
  const float tw = static_cast<float>(n->fbW), th = static_cast<float>(n->fbH);
  const float s0 = static_cast<float>(c.l - x0) / tw, s1 = static_cast<float>(c.r - x0) / tw;
  // Framebuffer rows count from the bottom.
  const float t0 = (th - static_cast<float>(c.t - y0)) / th, t1 = (th - static_cast<float>(c.b - y0)) / th;
  glBindTexture(GL_TEXTURE_2D, n->tex);
  glBegin(GL_QUADS);
  glTexCoord2f(s0, t0);
  glVertex2i(c.l, c.t);
  glTexCoord2f(s1, t0);
  glVertex2i(c.r, c.t);
  glTexCoord2f(s1, t1);
  glVertex2i(c.r, c.b);
  glTexCoord2f(s0, t1);
  glVertex2i(c.l, c.b);
  glEnd();
}

}  // namespace

bool glStart() {
  bool ok = load(gl.GenFramebuffers, "glGenFramebuffers") && load(gl.DeleteFramebuffers, "glDeleteFramebuffers") &&
            load(gl.BindFramebuffer, "glBindFramebuffer") &&
            load(gl.FramebufferTexture2D, "glFramebufferTexture2D") &&
            load(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
            load(gl.CheckFramebufferStatus, "glCheckFramebufferStatus") &&
            load(gl.GenRenderbuffers, "glGenRenderbuffers") &&
            load(gl.DeleteRenderbuffers, "glDeleteRenderbuffers") &&
            load(gl.BindRenderbuffer, "glBindRenderbuffer") &&
            load(gl.RenderbufferStorage, "glRenderbufferStorage") &&
            load(gl.BlitFramebuffer, "glBlitFramebuffer") && load(gl.ClearBufferfv, "glClearBufferfv") &&
            load(gl.ClearBufferfi, "glClearBufferfi") && load(gl.ActiveTexture, "glActiveTexture") &&
            load(gl.BindBuffer, "glBindBuffer") && load(gl.BlendFuncSeparate, "glBlendFuncSeparate") &&
            load(gl.GenQueries, "glGenQueries") && load(gl.DeleteQueries, "glDeleteQueries") &&
            load(gl.BeginQuery, "glBeginQuery") && load(gl.EndQuery, "glEndQuery") &&
            load(gl.GetQueryObjectuiv, "glGetQueryObjectuiv");
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!ok || !version || version[0] < '3') {
    __clibLog("platform: OpenGL 3.0 framebuffer objects are not available (%s)", version ? version : "no context");
    return false;
  }
  gCur = nullptr;
  gDrawable = SDL_GL_GetCurrentWindow();
  gFreshState.save();
  return true;
}

void glForgetAll() {
  gCur = nullptr;
  gDrawable = nullptr;
  gDepth = SharedDepth{};  // went with the context
  gPick = PickPass{};
  gSurfaces.clear();
}

bool surfaceCreate(Window* win) {
  Native* n = nat(win);
  if (!contextOn(nullptr)) return false;
  if (!allocFramebuffer(n, win->w, win->h)) {
    rebindCurrent();
    return false;
  }
  if (!(win->flags & kWinChild)) gl.GenFramebuffers(1, &n->readFbo);
  n->surface = true;
  gSurfaces.push_back(n);
  // Where a context of its own would start: everything at its default, the viewport and
  // the scissor box over the whole window.
  n->state = gFreshState;
  const GLint whole[4] = {0, 0, win->w, win->h};
  std::copy(whole, whole + 4, n->state.viewport);
  std::copy(whole, whole + 4, n->state.scissor);
  return switchTo(win);
}

void surfaceDestroy(Window* win) {
  Native* n = nat(win);
  if (!n || !n->surface) return;
  if (gPick.win == win) {
    // Gone in the middle of a hit test: the pass ends without a hit.
    uint32_t none = 0;
    glPickEndOp(&none);
  }
  if (gCur == win) switchTo(nullptr);
  if (contextOn(nullptr)) {
    gl.DeleteFramebuffers(1, &n->fbo);
    glDeleteTextures(1, &n->tex);
    if (n->compFbo) {
      gl.DeleteFramebuffers(1, &n->compFbo);
      gl.DeleteRenderbuffers(1, &n->compRb);
    }
    if (n->readFbo) gl.DeleteFramebuffers(1, &n->readFbo);
    gSurfaces.erase(std::find(gSurfaces.begin(), gSurfaces.end(), n));
    if (gSurfaces.empty() && gDepth.rb) {
      gl.DeleteRenderbuffers(1, &gDepth.rb);
      gDepth = SharedDepth{};
    }
    rebindCurrent();
  }
  n->surface = false;
  // The drawable goes with its window: the context moves to the root's first.
  if (n->sdl && gDrawable == n->sdl) contextOn(gRoot);
}

void surfaceResize(Window* win, int w, int h) {
  Native* n = nat(win);
  if (!n || !n->surface || (n->fbW == w && n->fbH == h) || !contextOn(nullptr)) return;
  allocFramebuffer(n, w, h);
  rebindCurrent();
}

bool glMakeCurrentOp(Window* win) { return switchTo(win); }

bool glShareCurrentOp() { return switchTo(nullptr); }

bool glPresentOp(Window* win) {
  Window* top = detail::topOf(win);
  Native* n = nat(top);
  if (!n || !n->surface || !n->sdl || !contextOn(n->sdl)) return false;
  if (!n->swapSet) {
    n->swapSet = true;
    SDL_GL_SetSwapInterval(0);
  }
  {
    SavedState saved;
    GlState& live = stateOf(gCur);
    live.save();
    gFreshState.restore();
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    const int W = n->fbW, H = n->fbH;
    int dw = W, dh = H;
    SDL_GL_GetDrawableSize(n->sdl, &dw, &dh);
    glViewport(0, dh - H, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Drawn rather than blitted: a blit into the window's buffer turns the rows over, which
    // software GL does with a shader of its own, compiled at the first present.
    drawPicture(n, 0, 0, Clip{0, 0, W, H});
    forChildren(top, 0, 0, Clip{0, 0, W, H},
                [](Native* cn, int x0, int y0, Clip cc) { drawPicture(cn, x0, y0, cc); });
    live.restore();
  }
  SDL_GL_SwapWindow(n->sdl);
  n->presented = true;
  rebindCurrent();
  return true;
}

bool glReadOp(Window* win, uint8_t* rgba, bool composite) {
  Window* src = composite ? detail::topOf(win) : win;
  Native* n = nat(src);
  if (!n || !n->surface) return false;
  const int w = n->fbW, h = n->fbH;
  if ((composite && !n->presented) || w != src->w || h != src->h || !contextOn(nullptr)) return false;
  bool ok = true;
  {
    SavedState saved;
    ok = !composite || compose(n, src);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, composite ? n->compFbo : n->fbo);
    GLint readBuf;
    glGetIntegerv(GL_READ_BUFFER, &readBuf);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::vector<uint8_t> tmp(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    if (ok) glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
    const size_t row = static_cast<size_t>(w) * 4u;
    for (int y = 0; ok && y < h; ++y)
      std::memcpy(rgba + static_cast<size_t>(y) * row, tmp.data() + static_cast<size_t>(h - 1 - y) * row, row);
    glReadBuffer(static_cast<GLenum>(readBuf));
  }
  rebindCurrent();
  return ok;
}

bool glFormatOp(Window* win, GLFormat* out) {
  Native* n = nat(win);
  if (!n || !n->surface) return false;
  out->colorBits = 24;
  out->alphaBits = 8;
  out->depthBits = 24;
  out->stencilBits = 8;
  out->doubleBuffer = true;
  out->swapCopy = true;
  if (!contextOn(nullptr)) return false;
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  out->accelerated =
      r && !std::strstr(r, "llvmpipe") && !std::strstr(r, "softpipe") && !std::strstr(r, "Software");
  return true;
}

void* glProcOp(const char* name) { return SDL_GL_GetProcAddress(name); }

namespace {

// The pick framebuffer: colour alone. Without depth and stencil buffers those tests pass
// whatever a widget's drawing switches on.
bool pickFramebuffer() {
  SavedState saved;
  gl.GenRenderbuffers(1, &gPick.rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, gPick.rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kPickSide, kPickSide);
  gl.GenFramebuffers(1, &gPick.fbo);
  gl.BindFramebuffer(GL_FRAMEBUFFER, gPick.fbo);
  gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gPick.rb);
  if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gl.DeleteFramebuffers(1, &gPick.fbo);
    gl.DeleteRenderbuffers(1, &gPick.rb);
    gPick.fbo = gPick.rb = 0;
    __clibLog("platform: pick framebuffer incomplete");
  }
  rebindCurrent();
  return gPick.fbo != 0;
}

}  // namespace

bool glPickBeginOp(Window* win) {
  if (gPick.win || !switchTo(win) || (!gPick.fbo && !pickFramebuffer())) return false;
  glGetIntegerv(GL_VIEWPORT, gPick.viewport);
  gPick.enabled = 0;
  unsigned bit = 0;
  for (GLenum c : kPickOff) {
    gPick.enabled |= (glIsEnabled(c) ? 1u : 0u) << bit++;
    glDisable(c);
  }
  gPick.names.clear();
  gPick.failed = false;
  gPick.win = win;
  rebindCurrent();
  glViewport(0, 0, kPickSide, kPickSide);
  return true;
}

void glPickNameOp(uint32_t name, bool named) {
  if (!gPick.win || gPick.failed) return;
  if (!gPick.names.empty()) gl.EndQuery(GL_SAMPLES_PASSED);
  if (gPick.names.size() == gPick.queries.size()) {
    GLuint q = 0;
    gl.GenQueries(1, &q);
    if (!q) {
      gPick.failed = true;
      return;
    }
    gPick.queries.push_back(q);
  }
  gl.BeginQuery(GL_SAMPLES_PASSED, gPick.queries[gPick.names.size()]);
  gPick.names.push_back({name, named});
}

bool glPickEndOp(uint32_t* name) {
  if (!gPick.win) return false;
  if (!gPick.names.empty() && !gPick.failed) gl.EndQuery(GL_SAMPLES_PASSED);
  bool found = false;
  for (size_t i = 0; i < gPick.names.size() && !found && !gPick.failed; ++i) {
    if (!gPick.names[i].named) continue;
    GLuint samples = 0;
    gl.GetQueryObjectuiv(gPick.queries[i], GL_QUERY_RESULT, &samples);
    if (samples) {
      *name = gPick.names[i].name;
      found = true;
    }
  }
  gPick.win = nullptr;
  unsigned bit = 0;
  for (GLenum c : kPickOff) {
    if ((gPick.enabled >> bit++) & 1u)
      glEnable(c);
    else
      glDisable(c);
  }
  glViewport(gPick.viewport[0], gPick.viewport[1], gPick.viewport[2], gPick.viewport[3]);
  rebindCurrent();
  return found;
}

namespace {

bool gpuRenderNode() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// Where Mesa's loader looks for drivers: its own variable, else "dri" beside the GL library.
std::string softwareDriverPath() {
  if (const char* dirs = std::getenv("LIBGL_DRIVERS_PATH"); dirs && *dirs) {
    const std::string all(dirs);
    return all.substr(0, all.find(':')) + "/swrast_dri.so";
  }
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&glGetString), &info) || !info.dli_fname) return "";
  const std::string lib(info.dli_fname);
  const size_t slash = lib.rfind('/');
  return slash == std::string::npos ? "" : lib.substr(0, slash) + "/dri/swrast_dri.so";
}

}  // namespace

void driverPreload() {
  static std::atomic<bool> started{false};
  if (started.exchange(true) || gpuRenderNode()) return;
  std::string path = softwareDriverPath();
  if (path.empty()) return;
  // While the driver loads, no other library loads: what the start loads goes first. SDL's first
  // start (with no subsystem) opens its message bus library, which the video start later finds
  // done. SDL goes before any thread: without a session bus the message bus library forks to
  // start one, and a fork beside a running thread can leave the child on a lock that thread held
  // (seen under the sanitizers: the child hung, and the start waited on it for good). The bus
  // connection it opens is the library's for good.
  {
    const KeptByLibrary kept;
    SDL_Init(0);
  }
  // One thread does the background work, the driver first and then fontconfig's configuration
  // (wanted only when the board's first font is made): a second thread beside it took
  // processor time from the display's start on this thread, which the board waits on.
  const bool fonts = fontWarmUpClaim();
  // Loaded as Mesa's loader loads it, so that its own dlopen finds the library ready; the handle
  // stays open for the run, as the driver does. No thread: the first context loads the driver
  // itself, the first lookup reads fontconfig's configuration.
  backgroundStart([path = std::move(path), fonts] {
    dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (fonts) fontWarmUpRead();
  });
}

}  // namespace plat::sdl
