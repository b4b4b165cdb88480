/*
 * Checks and reports the pixel format a window got, reads the driver's strings and extension entry
 * points, measures texture size limits with proxy textures, and runs the pick-based hit test.
 * Three once-flags and the entry-point table are shared file state: the format report and the
 * string reading each happen once until gwGLReset clears them, so a restarted toolkit logs and
 * looks up again. gwPickHit draws every pickable widget under its id into the platform's pick
 * pass, then walks the same widget list a second time to turn the winning id back into a widget.
 */
#include "gw/glsetup.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/dialog.h"
#include "plat/gl.h"
#include "util/log.h"

namespace {

// Each flag is set on first use and cleared only by gwGLReset.
bool gFormatLogged = false, gGenericLogged = false, gStringsRead = false;
// Filled by gwGLExtensionsInit; a slot stays null when its extension is not listed.
gwGLExtensionProcs gProcs{};

// The fewest colour bits a format may have: the smallest depth the classic search tries.
constexpr int kMinColorBits = 16;
// An upper bound on halving rounds; an int32 side drops below 2 within 31 halvings, so the side
// check in the loop ends it first.
constexpr int kProbeRounds = 256;

struct TexFormat {
  GLint internal;
  GLenum format, type;
};
// Indexed by gwTextureType: the order here must match kGwTexRGB16 = 0 through kGwTexRGBA8 = 3.
constexpr TexFormat kTexFormats[] = {
    {GL_RGB16, GL_RGB, GL_UNSIGNED_SHORT},
    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
};

// A null result from glGetString becomes "", so the log format and strstr always get a valid
// pointer.
const char* str(GLenum name) {
  const char* s = reinterpret_cast<const char*>(glGetString(name));
  return s ? s : "";
}

}  // namespace

// The platform gives the window its format when it makes the window's surface (double-buffered
// RGBA with depth and stencil, never colour-indexed, so no palette): what is left is to check
// that the window has one and that it is what was asked for, and the report.
int gwPixelFormatSet(gwWindow* win) {
  plat::GLFormat f;
  if (!win || !win->hwnd) return 1;
  // The first failing check picks the message: no format readable at all, or one that is
  // single-buffered or has fewer than 16 colour bits; for example, double-buffered with 15 colour
  // bits gives the choose-format message.
  const char* failure = !plat::glPixelFormat(win->hwnd, &f)              ? kMsgGwSetFormatFailed
                        : !f.doubleBuffer || f.colorBits < kMinColorBits ? kMsgGwChooseFormatFailed
                                                                         : nullptr;
  if (failure) {
    plat::messageBox(nullptr, failure, kMsgGwFormatCaption, plat::kMbOk);
    return 1;
  }
  // Software rendering is the generic format.
  if (!f.accelerated && !gGenericLogged) {
    gGenericLogged = true;
    __clibLog("%s", kMsgGwGenericFormat);
  }
  if (!gFormatLogged) {
    gFormatLogged = true;
    __clibLog(kFmtGwPixelFormat, f.alphaBits, f.colorBits, f.depthBits, f.stencilBits,
              f.swapCopy ? kMsgGwSwapCopy : "");
  }
  return 0;
}

bool gwGLHasExtension(const char* list, const char* name) {
  // An empty name would be found at every position, so it is refused.
  if (!list || !name || !*name) return false;
  const size_t n = std::strlen(name);
  // Each search restarts one character past the previous hit, so a later whole-word occurrence is
  // still found after a partial one.
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name)) {
    // Also whole at its start: a name ending another one ("GL_X_GL_ARB_multitexture") is not it.
    const bool starts = p == list || p[-1] == ' ';
    // The end must be a space or the list's end, so "GL_ARB_multitexture_x" does not count as
    // "GL_ARB_multitexture".
    if (starts && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

void gwGLExtensionsInit() {
  // The flag is set before the strings are read, so the strings are read only once until
  // gwGLReset, even if they were empty.
  if (gStringsRead) return;
  gStringsRead = true;
  __clibLog(kFmtGwOpenGL, str(GL_VENDOR), str(GL_VERSION), str(GL_RENDERER));
  const char* ext = str(GL_EXTENSIONS);
  if (gwGLHasExtension(ext, "GL_WIN_swap_hint") && !gProcs.addSwapHintRect)
    gProcs.addSwapHintRect = plat::glProcAddress("glAddSwapHintRectWIN");
  if (gwGLHasExtension(ext, "GL_ARB_multitexture")) {
    gProcs.activeTexture = plat::glProcAddress("glActiveTextureARB");
    gProcs.multiTexCoord2f = plat::glProcAddress("glMultiTexCoord2fARB");
    gProcs.multiTexCoord2fv = plat::glProcAddress("glMultiTexCoord2fvARB");
    gProcs.clientActiveTexture = plat::glProcAddress("glClientActiveTextureARB");
  }
  if (gwGLHasExtension(ext, "GL_EXT_compiled_vertex_array")) {
    gProcs.lockArrays = plat::glProcAddress("glLockArraysEXT");
    gProcs.unlockArrays = plat::glProcAddress("glUnlockArraysEXT");
  }
}

void gwGLReset() {
  gFormatLogged = gGenericLogged = gStringsRead = false;
  gProcs = gwGLExtensionProcs{};
}

int gwTextureTypeProbe(gwWindow* win, int type, int32_t* width, int32_t* height) {
  if (!gwWindowMakeCurrent(win) || *width < 2 || *height < 2) return 0;
  if (type < 0 || type >= static_cast<int>(std::size(kTexFormats))) return 0;
  const TexFormat& f = kTexFormats[type];
  int32_t w = *width, h = *height;
  for (int round = 0; round < kProbeRounds; ++round) {
    // A proxy target allocates no texture; the internal format read back equals the requested one
    // only when the driver would accept this size.
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, f.internal, w, h, 0, f.format, f.type, nullptr);
    GLint got = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &got);
    if (got == f.internal) {
      *width = w;
      *height = h;
      return 1;
    }
    // For example, 4096 x 4096 is tried, then 2048, 1024 and so on; from 3 x 3 the next step is 1
    // x 1, which ends the loop with 0.
    w /= 2;
    h /= 2;
    if (w < 2 || h < 2) return 0;
  }
  return 0;
}

int __gwTexture2DTypeProxySize(gwWindow* win, gwTextureLimits* limits) {
  try {
    if (!gwWindowMakeCurrent(win)) {
      __clibLog("%s", kMsgGwCantMakeCurrent);
      return 0;
    }
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    // maxSize is written even when no probe runs; if it is below 1, the type slots keep their old
    // values.
    limits->maxSize = max;
    if (max < 1) return 0;
    struct Slot {
      int type;
      // A pointer to member that selects which limit field a probe result goes into.
      int32_t gwTextureLimits::*slot;
    };
    static constexpr Slot kOrder[] = {{kGwTexRGB8, &gwTextureLimits::rgb8},
                                      {kGwTexRGBA8, &gwTextureLimits::rgba8},
                                      {kGwTexRGB16, &gwTextureLimits::rgb16},
                                      {kGwTexRGBA16, &gwTextureLimits::rgba16}};
    for (const Slot& s : kOrder) {
      int32_t w = max, h = max;
      // Each probe starts square at max and halves both sides together, so the width alone gives
      // the side.
      if (gwTextureTypeProbe(win, s.type, &w, &h)) limits->*s.slot = w;
    }
  } catch (...) {
    __clibLog("%s", kMsgGwProxyException);
  }
  return 0;
}

namespace {

bool pickable(const gWgt* w) { return gWgtShown(w) && w->active && !w->noPick; }

// The pick matrix of a 4 x 4 pixel region around (x, y) over the client area, y from the top.
void pickMatrix(float m[16], int x, int y, int width, int height) {
  // Maps the 4 x 4 pixel region onto the clip cube. Example: width 800, height 600, point (400,
  // 300) gives m[12] = 0 and m[13] = 0, the window's centre; point y = 0 gives m[13] = -150, the
  // top row.
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = static_cast<float>(width) / 4.0f;
  m[5] = static_cast<float>(height) / 4.0f;
  m[10] = 1.0f;
  m[12] = static_cast<float>(width - 2 * x) / 4.0f;
  m[13] = static_cast<float>(2 * y - height) / 4.0f;
  m[15] = 1.0f;
}

}  // namespace

gWgt* gwPickHit(gwWindow* win, int32_t x, int32_t y) {
  if (!(win = gwWindowFromHandle(win)) || !gwWindowMakeCurrentIfDrawable(win)) return nullptr;
  float pick[16];
  pickMatrix(pick, x, y, win->width, win->height);
  // If the pick pass cannot start, the function returns null before the matrices are touched.
  if (!plat::glPickBegin(win->hwnd)) return nullptr;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMultMatrixf(pick);
  glMatrixMode(GL_MODELVIEW);
  // picking is 1 only while the widgets draw for the pick pass.
  win->picking = 1;
  for (auto* e = win->widgets.last; e; e = e->prev) {
    auto* w = reinterpret_cast<gWgt*>(e);
    if (!pickable(w) || !(w->interactive || w->chainNext)) continue;
    // A head that is no target itself draws under no name: its area hits nothing, not even a
    // widget walked before it.
    plat::glPickName(w->id, w->interactive != 0);
    gWgtProjection(w, win->width, win->height, pick);
    if (w->draw) w->draw(w);
    // Chain members draw after their head, each under its own name, with the head's projection
    // still loaded.
    for (gWgt* m = w->chainNext; m; m = m->chainNext) {
      if (!pickable(m) || !m->interactive) continue;
      plat::glPickName(m->id);
      if (m->draw) m->draw(m);
    }
    // The modelview matrix is reset after each head, so no widget's transforms carry over to the
    // next.
    glLoadIdentity();
  }
  win->picking = 0;
  uint32_t id = 0;
  const bool found = plat::glPickEnd(&id);
  // The projection goes back to identity, whether or not a hit was found.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  if (!found) return nullptr;
  // The second walk uses the same order and the same pickable and interactive tests as the drawing
  // walk, so the id maps back to the widget that drew under it.
  for (auto* e = win->widgets.last; e; e = e->prev) {
    auto* w = reinterpret_cast<gWgt*>(e);
    if (!pickable(w)) continue;
    if (w->interactive && w->id == id) return w;
    for (gWgt* m = w->chainNext; m; m = m->chainNext)
      if (pickable(m) && m->interactive && m->id == id) return m;
  }
  return nullptr;
}
