// Frame playback: one player per process, its state on the application's tick. It plays the
// frames of a stream's input cell in one draw cell, steps on the window timer (GUI thread) or
// on the periodic timer's thread, wraps or stops at the range ends, pauses and resumes, and
// writes the player page's frame, rate and period texts. The frame renderers are below.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "app/tick.h"

struct CellDraw;
struct CellDrawArea;
struct CellIO;
struct Stream;
struct gWgt;
struct gui;

// Frame flags of a source.
constexpr uint32_t kFrameValueLive = 0x1;    // the value read-out follows every frame
constexpr uint32_t kFrameLensLive = 0x2;     // the lens stays shown and follows every frame
constexpr uint32_t kFrameStepField = 0x4;    // the requested step is the step
constexpr uint32_t kFrameBackwards = 0x8;
constexpr uint32_t kFrameLoop = 0x10;
constexpr uint32_t kFrameReturn = 0x20;      // a stop goes back to a frame
constexpr uint32_t kFrameReturnFirst = 0x40; // ... to the first one, else to the start frame
constexpr uint32_t kFrameRenderKind = 0x3;
constexpr uint32_t kFrameDefaultBits = kFrameLoop | kFrameReturn;

// Window states in which a step sends no draw message.
constexpr uint32_t kPlayerNoDrawStates = 0x90C;

// Commands of the tick's hook.
constexpr uintptr_t kPlayerCmdStop = 0;
constexpr uintptr_t kPlayerCmdStart = 1;
constexpr uintptr_t kPlayerCmdPause = 2;

// Display modes of a source (and the tick's rate display mode).
constexpr uint32_t kPlayerShowFrames = 0;  // frame numbers, frames per second
constexpr uint32_t kPlayerShowTime = 1;    // time code, milliseconds per frame
constexpr uint32_t kPlayerShowS = 2;       // captioned "S"; no control sets it

constexpr uint32_t kPlayerPeriodMax = 0x7FFFFFFF;
constexpr const char* kPlayerTimeZero = "00:00:00:000";

// The frame fields are written by the GUI thread and the timer thread: every access while a
// player may run goes through these, and every write also holds AppLock.
template <typename T>
inline T frameGet(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load();
}
template <typename T>
inline T frameSet(T& field, T value) {
  return std::atomic_ref<T>(field).exchange(value);
}

// The input cell of the stream, or null.
CellIO* __playerSourceOf(Stream* stream);
int32_t __playerFrameCount(const CellIO* source);

// 1 started or already playing, 0 refused.
int __playerStart(Stream* stream, CellDraw* cell, AppTick* tick, int toggle);
// keep = 1 pauses. 1 stopped, 0 nothing to stop or the tick refused.
int __playerStop(AppTick* tick, int keep);
void __playerToggleView(CellDraw* cell);
// The tick's hook: (stream, tick, command).
void __playerCommand(uintptr_t stream, void* tick, uintptr_t command);
// The step for the mode and flags; installs or clears the draw message's handler.
AppTickFn __playerStepFnSelect(int threaded, uint32_t flags);
// 1 when the step changed.
int __playerStepRequestSet(CellIO* source, int32_t step);
// From a typed value (mode 1: milliseconds, else a 1-based frame number): 0 unchanged, 1 set,
// 2 set beyond the current frame.
int __playerFirstSet(CellIO* source, uint32_t* value, int mode);
int __playerLastSet(CellIO* source, uint32_t* value, int mode);

void __playerStep0(AppTick* tick);
void __playerStep1(AppTick* tick);
void __playerStep2(AppTick* tick);
void __playerStep3(AppTick* tick);
void __playerStepMT(AppTick* tick);
void __playerTick(AppTick* tick);
// The page widgets the renderers draw with each frame of the played view: the frame field, its
// text rewritten for the frame being drawn, and the position slider when its place moved; null
// for any other view. The idle refresh runs at its own pace and, in the view's own window,
// reaches the screen only with the next frame, a frame late.
struct PlayerFrameWidgets {
  gWgt* frame = nullptr;
  gWgt* slider = nullptr;
};
PlayerFrameWidgets __playerFrameWidgetsFor(CellDraw* cell);
void __playerOverlayHide(AppTick* tick);

// ---- texts ----
// "%.2d:%.2d:%.2d:%.3d" of frames n at a period.
void __playerTimeCode(int64_t frames, uint32_t period, char* out, size_t size);
// The frame field's text of a source: 1 written, 0 for a display mode without one.
int __playerFrameText(const CellIO* source, char* out, size_t size);
// First- and last-field texts of a frame (not divided by the step).
int __playerBoundText(const CellIO* source, int32_t frame, char* out, size_t size);
// The period field: milliseconds (mode 1) or frames per second.
void __playerPeriodText(uint32_t period, uint32_t mode, char* out, size_t size);
// A typed period, milliseconds (mode 1) or frames per second, in milliseconds.
uint32_t __playerPeriodFromValue(double value, uint32_t mode);
// A typed time "h:m:s:ms" (fewer parts are the last ones) in milliseconds; 0 when unreadable.
int __playerTimeParse(const char* text, uint32_t* ms);
// The rate field's text from the tick's count and clock: 1 when the field is to be rewritten.
int __playerRateText(AppTick* tick, uint32_t mode, char* out, size_t size);

// ---- the page (built with the draw area's pages) ----
struct PlayerPageWidgets {
  gui* page = nullptr;
  gWgt* play = nullptr;
  gWgt* pause = nullptr;
  gWgt* frame = nullptr;
  gWgt* rate = nullptr;
  gWgt* slider = nullptr;
};
// The area's player page with its widgets: 1 when the page exists.
int __playerPageOf(CellDrawArea* area, PlayerPageWidgets* out);
void __playerPlayCaptionSet(gWgt* play);
void __playerDirCaptionSet(gWgt* backwards);
void __playerModeCaptionSet(gWgt* mode, uint32_t displayMode);

// ---- frame rendering ----
void __drawPlayPrepare(CellDraw* cell, int hideLens);
void __drawPlayReset(CellDraw* cell);
// On the timer thread under AppLock: the layers check the new frame.
void __drawPlayPrepareLocked(CellDraw* cell);
// 1 when the frame can be drawn.
int __drawPlayFramePrepare(CellDraw* cell);
void __drawPlayStep(CellDraw* cell);
void __drawRenderKind1(CellDraw* cell);
void __drawRenderKind2(CellDraw* cell);
void __drawRenderKind3(CellDraw* cell);
void __drawPlayRender0();
void __drawPlayRender();
void __drawPlayRender2();
void __drawPlayRender3();
void __drawRenderMain(CellDraw* cell);
void __drawPlayRedrawSource(CellDraw* cell);
// The curve views of the source's slice cell (a profile, statistics) sampled again for the
// frame shown and painted.
void __drawPlaySliceRender(CellDraw* cell);
