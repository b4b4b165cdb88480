// The status line of the board windows, and the texture probe run once on the main window.
#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "gw/glsetup.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

// file-local: the board status line's texts
constexpr const char* kStatusTexts[kStatusCodes] = {
    "Ready",     "Can`t init", "Device not init", "Can`t open",
    "Can`t set", "Bad value:", "Can`t read",      "Can`t write",
    "Output: user has cancelled",
};

// What the line showed last: negative codes are kept as kStatusUnchanged.
int gLastCode = kStatusUnchanged;
// The window index that goes with gLastCode; a code is skipped only when both match.
int gLastPart = 0;
// The composed text: a status text and a file name fit; longer texts are cut.
char gText[261];
// A part whose message outlives the plain "Ready" that ends the work that showed it (a
// reader's warning about the file just opened); -1 none.
int gHeldPart = -1;
// Read through GUIBoardTextureFlag; GUIBoardTextureReport sets it to 1 when a 16-bit proxy allowed
// more than 2048, and to 0 otherwise.
int32_t gTextureFlag = 0;

gWgt* statusOf(int part) {
  if (part < 0 || part >= kBoardWindows) return nullptr;
  return gWgtValid(AppState.board.windows[part].status);
}

// kStatusModeNow redraws the log button and the line at once, and kStatusModeMark only marks them
// for redraw. Any other mode changes the text without asking for a redraw.
void show(int part, gWgt* status, int mode) {
  gWgt* log = gWgtValid(AppState.board.windows[part].logButton);
  if (mode == kStatusModeNow) {
    if (log) gWgtRedrawNow(log);
    gWgtRedrawNow(status);
  } else if (mode == kStatusModeMark) {
    if (log) gWgtSetState(log, kGwStateRedraw);
    gWgtSetState(status, kGwStateRedraw);
  }
}

}  // namespace

const char* GUIBoardStatusText(int code) { return code >= 0 && code < kStatusCodes ? kStatusTexts[code] : ""; }

void GUIBoardStatusReset() {
  gLastCode = kStatusUnchanged;
  gLastPart = 0;
  gHeldPart = -1;
}

void GUIBoardStatusHold(int part) { gHeldPart = part >= 0 && part < kBoardWindows ? part : -1; }

void GUIBoardStatusRelease() { gHeldPart = -1; }

void GUIBoardStatusSet(int part, int code, int mode, const char* text) {
  // kStatusUnchanged is never shown, so gLastCode holding it never matches the next call. This is
  // why codes with their own text are never skipped as repeats.
  if (part < 0 || part >= kBoardWindows || code == kStatusUnchanged) return;
  if (code == gLastCode && part == gLastPart) return;
  // Codes below kStatusUnchanged carry only the caller's text, so they need one.
  if (code < kStatusUnchanged && !text) return;
  // A plain "Ready" on the held part is dropped, which keeps the held message. Any other message
  // replaces the message and releases the hold.
  if (part == gHeldPart && code == kStatusReady && !text) return;
  gWgt* status = statusOf(part);
  if (!status || !AppGuiRunning.load() || code >= kStatusCodes) return;
  if (part == gHeldPart) gHeldPart = -1;
  gLastCode = code < 0 ? kStatusUnchanged : code;
  gLastPart = part;
  // The error colour covers text-only codes below kStatusPlainText and the failure codes after
  // "Ready" up to "Can`t write".
  if (code < kStatusPlainText || (code > kStatusReady && code <= kStatusCantWrite))
    gWgtColorSet(status, kStatusColorError);
  else if (code == kStatusCancelled)
    gWgtColorSet(status, kStatusColorCancel);
  else
    gWgtColorReset(status);
  // Outside texts (file names) are arguments, never formats.
  if (code > kStatusReady)
    std::snprintf(gText, sizeof gText, text ? "%s %s..." : "%s...", kStatusTexts[code], text);
  else if (text)
    std::snprintf(gText, sizeof gText, "%s", text);
  else
    std::snprintf(gText, sizeof gText, "%s", kStatusTexts[code]);
  gWgtSetText(status, gText);
  show(part, status, mode);
}

void GUIBoardStatusPrintf(int part, int code, int mode, const char* format, ...) {
  // Only codes below kStatusUnchanged are taken: the formatted line is the whole text, with no
  // table text in front of it.
  if (part < 0 || part >= kBoardWindows || code >= kStatusUnchanged || !format || !AppGuiRunning.load()) return;
  gWgt* status = statusOf(part);
  if (!status) return;
  try {
    char line[kStatusPrintfLimit];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // An empty result leaves the line and gLastCode as they were.
    if (!line[0]) return;
    if (code < kStatusPlainText)
      gWgtColorSet(status, kStatusColorError);
    else
      gWgtColorReset(status);
    std::snprintf(gText, sizeof gText, "%s", line);
    gWgtSetText(status, gText);
    if (part == gHeldPart) gHeldPart = -1;
    // The line no longer shows gLastCode's text, so a later GUIBoardStatusSet with that code must
    // not be skipped.
    gLastCode = kStatusUnchanged;
    show(part, status, mode);
  } catch (...) {
    __clibError("GUIBoardStatusPrintf", kClibException);
  }
}

int32_t GUIBoardTextureFlag() { return gTextureFlag; }

void GUIBoardTextureReport(const gwTextureLimits& probed, const int32_t gl[4]) {
  gwTextureLimits lim = probed;
  // A maxSize below 1 means the probe filled nothing. 1024 is then logged as the size, and the
  // per-format rows are left out.
  const bool ran = lim.maxSize >= 1;
  if (!ran) lim.maxSize = lim.rgb8 = lim.rgba8 = 1024;
  __clibLog(kMsgMaxTexture, lim.maxSize);
  __clibLog(kMsgProxying, lim.maxSize, lim.maxSize);
  if (ran) {
    const struct {
      const char* name;
      int32_t size;
    } rows[] = {{"# proxy RGB16 allocation...", lim.rgb16},
                {"# proxy RGBA16 allocation...", lim.rgba16},
                {"# proxy RGB8 allocation...", lim.rgb8},
                {"# proxy RGBA8 allocation...", lim.rgba8}};
    for (const auto& r : rows) {
      __clibLog("%s", r.name);
      if (r.size >= 1)
        __clibLog(kMsgProxySucceeded, r.size);
      else
        __clibLog("%s", kMsgProxyFailed);
    }
  }
  __clibLog(kMsgSubpixel, gl[0]);
  __clibLog(kMsgAuxBuffers, gl[1]);
  __clibLog(kMsgReadBuffers, gl[2]);
  __clibLog(kMsgDrawBuffers, gl[3]);
  // More than 2048 texels for either 16-bit format selects the 8-bit default and sets the flag.
  // For example, rgb16 = 4096 gives flag 1.
  if (lim.rgb16 > 2048 || lim.rgba16 > 2048) {
    __clibLog(kMsgSelect8Default);
    gTextureFlag = 1;
    return;
  }
  // "16 failed" is logged only when both 16-bit proxies failed; otherwise the 8-bit choice is
  // logged. Either way the flag is 0.
  __clibLog(lim.rgb16 < 1 && lim.rgba16 < 1 ? kMsg16Failed : kMsgSelect8);
  gTextureFlag = 0;
}

void GUIBoardTextureProbe(gwWindow* win) {
  // Zero-filled, so a probe that sets nothing reads as not run in GUIBoardTextureReport.
  gwTextureLimits lim{};
  __gwTexture2DTypeProxySize(win, &lim);
  GLint got[4] = {0, 0, 0, 0};
  // The GL values are queried only when the window's context can be made current; otherwise zeros
  // are reported.
  if (gwWindowMakeCurrent(win)) {
    glGetIntegerv(GL_SUBPIXEL_BITS, &got[0]);
    glGetIntegerv(GL_AUX_BUFFERS, &got[1]);
    glGetIntegerv(GL_READ_BUFFER, &got[2]);
    glGetIntegerv(GL_DRAW_BUFFER, &got[3]);
  }
  const int32_t gl[4] = {got[0], got[1], got[2], got[3]};
  GUIBoardTextureReport(lim, gl);
}
