/*
 * Turns native key, button, move and wheel events into queued messages and keeps the key and
 * button states a program can query. Each input entry point updates gAsync under gStateMu, routes
 * the event to a target window (the focus, the capture or the child under the pointer) and queues
 * a QMsg. When the program takes that message, inputTaken replays it into gSync and records the
 * character that toAscii later returns. The pointer position, capture, last press and the event
 * origin set by inputPointerOrigin are shared module state. System and created cursors are owned
 * here and are freed by cursorsReset or cursorDestroy.
 */
#include "plat/input.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "plat/backend.h"
#include "plat/cp1251.h"
#include "plat/loop.h"
#include "plat/timer.h"

namespace plat {
namespace {

// One row per physical key: SDL scancode, virtual key, the left/right virtual key of
// modifiers, the classic set-1 scan code and whether that keyboard marks it extended.
struct KeyRow {
  // rowOf returns the first row with this scancode, so a scancode listed twice would only ever use
  // its first row.
  int sc;
  uint8_t vk;
  // Nonzero only for modifiers with distinct left and right virtual keys; applyKey updates both
  // this key and vk.
  uint8_t side;
  uint8_t scan;
  // Copied into KeyCode::extended, and from there into the key message's lParam by inputKey.
  bool ext;
};

// file-local: this file's table of keyboard keys
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0, 0x1E, false}, {SDL_SCANCODE_B, 'B', 0, 0x30, false},
    {SDL_SCANCODE_C, 'C', 0, 0x2E, false}, {SDL_SCANCODE_D, 'D', 0, 0x20, false},
    {SDL_SCANCODE_E, 'E', 0, 0x12, false}, {SDL_SCANCODE_F, 'F', 0, 0x21, false},
    {SDL_SCANCODE_G, 'G', 0, 0x22, false}, {SDL_SCANCODE_H, 'H', 0, 0x23, false},
    {SDL_SCANCODE_I, 'I', 0, 0x17, false}, {SDL_SCANCODE_J, 'J', 0, 0x24, false},
    {SDL_SCANCODE_K, 'K', 0, 0x25, false}, {SDL_SCANCODE_L, 'L', 0, 0x26, false},
    {SDL_SCANCODE_M, 'M', 0, 0x32, false}, {SDL_SCANCODE_N, 'N', 0, 0x31, false},
    {SDL_SCANCODE_O, 'O', 0, 0x18, false}, {SDL_SCANCODE_P, 'P', 0, 0x19, false},
    {SDL_SCANCODE_Q, 'Q', 0, 0x10, false}, {SDL_SCANCODE_R, 'R', 0, 0x13, false},
    {SDL_SCANCODE_S, 'S', 0, 0x1F, false}, {SDL_SCANCODE_T, 'T', 0, 0x14, false},
    {SDL_SCANCODE_U, 'U', 0, 0x16, false}, {SDL_SCANCODE_V, 'V', 0, 0x2F, false},
    {SDL_SCANCODE_W, 'W', 0, 0x11, false}, {SDL_SCANCODE_X, 'X', 0, 0x2D, false},
    {SDL_SCANCODE_Y, 'Y', 0, 0x15, false}, {SDL_SCANCODE_Z, 'Z', 0, 0x2C, false},
    {SDL_SCANCODE_1, '1', 0, 0x02, false}, {SDL_SCANCODE_2, '2', 0, 0x03, false},
    {SDL_SCANCODE_3, '3', 0, 0x04, false}, {SDL_SCANCODE_4, '4', 0, 0x05, false},
    {SDL_SCANCODE_5, '5', 0, 0x06, false}, {SDL_SCANCODE_6, '6', 0, 0x07, false},
    {SDL_SCANCODE_7, '7', 0, 0x08, false}, {SDL_SCANCODE_8, '8', 0, 0x09, false},
    {SDL_SCANCODE_9, '9', 0, 0x0A, false}, {SDL_SCANCODE_0, '0', 0, 0x0B, false},
    {SDL_SCANCODE_RETURN, 0x0D, 0, 0x1C, false}, {SDL_SCANCODE_ESCAPE, 0x1B, 0, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, 0x08, 0, 0x0E, false}, {SDL_SCANCODE_TAB, 0x09, 0, 0x0F, false},
    {SDL_SCANCODE_SPACE, 0x20, 0, 0x39, false}, {SDL_SCANCODE_MINUS, 0xBD, 0, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0xBB, 0, 0x0D, false}, {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0, 0x1B, false}, {SDL_SCANCODE_BACKSLASH, 0xDC, 0, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0, 0x2B, false}, {SDL_SCANCODE_SEMICOLON, 0xBA, 0, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0, 0x28, false}, {SDL_SCANCODE_GRAVE, 0xC0, 0, 0x29, false},
    {SDL_SCANCODE_COMMA, 0xBC, 0, 0x33, false}, {SDL_SCANCODE_PERIOD, 0xBE, 0, 0x34, false},
    {SDL_SCANCODE_SLASH, 0xBF, 0, 0x35, false}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, 0x14, 0, 0x3A, false}, {SDL_SCANCODE_F1, 0x70, 0, 0x3B, false},
    {SDL_SCANCODE_F2, 0x71, 0, 0x3C, false}, {SDL_SCANCODE_F3, 0x72, 0, 0x3D, false},
    {SDL_SCANCODE_F4, 0x73, 0, 0x3E, false}, {SDL_SCANCODE_F5, 0x74, 0, 0x3F, false},
    {SDL_SCANCODE_F6, 0x75, 0, 0x40, false}, {SDL_SCANCODE_F7, 0x76, 0, 0x41, false},
    {SDL_SCANCODE_F8, 0x77, 0, 0x42, false}, {SDL_SCANCODE_F9, 0x78, 0, 0x43, false},
    {SDL_SCANCODE_F10, 0x79, 0, 0x44, false}, {SDL_SCANCODE_F11, 0x7A, 0, 0x57, false},
    {SDL_SCANCODE_F12, 0x7B, 0, 0x58, false}, {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, 0x91, 0, 0x46, false}, {SDL_SCANCODE_PAUSE, 0x13, 0, 0x45, false},
    {SDL_SCANCODE_INSERT, 0x2D, 0, 0x52, true}, {SDL_SCANCODE_HOME, 0x24, 0, 0x47, true},
    {SDL_SCANCODE_PAGEUP, 0x21, 0, 0x49, true}, {SDL_SCANCODE_DELETE, 0x2E, 0, 0x53, true},
    {SDL_SCANCODE_END, 0x23, 0, 0x4F, true}, {SDL_SCANCODE_PAGEDOWN, 0x22, 0, 0x51, true},
    {SDL_SCANCODE_RIGHT, 0x27, 0, 0x4D, true}, {SDL_SCANCODE_LEFT, 0x25, 0, 0x4B, true},
    {SDL_SCANCODE_DOWN, 0x28, 0, 0x50, true}, {SDL_SCANCODE_UP, 0x26, 0, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0, 0x45, true}, {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0, 0x37, false}, {SDL_SCANCODE_KP_MINUS, 0x6D, 0, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, 0x6B, 0, 0x4E, false}, {SDL_SCANCODE_KP_ENTER, 0x0D, 0, 0x1C, true},
    {SDL_SCANCODE_KP_1, 0x61, 0, 0x4F, false}, {SDL_SCANCODE_KP_2, 0x62, 0, 0x50, false},
    {SDL_SCANCODE_KP_3, 0x63, 0, 0x51, false}, {SDL_SCANCODE_KP_4, 0x64, 0, 0x4B, false},
    {SDL_SCANCODE_KP_5, 0x65, 0, 0x4C, false}, {SDL_SCANCODE_KP_6, 0x66, 0, 0x4D, false},
    {SDL_SCANCODE_KP_7, 0x67, 0, 0x47, false}, {SDL_SCANCODE_KP_8, 0x68, 0, 0x48, false},
    {SDL_SCANCODE_KP_9, 0x69, 0, 0x49, false}, {SDL_SCANCODE_KP_0, 0x60, 0, 0x52, false},
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0, 0x53, false}, {SDL_SCANCODE_KP_COMMA, 0x6C, 0, 0x7E, false},
    {SDL_SCANCODE_APPLICATION, 0x5D, 0, 0x5D, true}, {SDL_SCANCODE_LCTRL, 0x11, 0xA2, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, 0x10, 0xA0, 0x2A, false}, {SDL_SCANCODE_LALT, 0x12, 0xA4, 0x38, false},
    {SDL_SCANCODE_LGUI, 0x5B, 0, 0x5B, true},         {SDL_SCANCODE_RCTRL, 0x11, 0xA3, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, 0x10, 0xA1, 0x36, false},   {SDL_SCANCODE_RALT, 0x12, 0xA5, 0x38, true},
    {SDL_SCANCODE_RGUI, 0x5C, 0, 0x5C, true},
};

// With Num Lock off the keypad's digits and point are navigation keys (not extended).
struct KeypadNav {
  int sc;
  uint8_t vk;
};
// keyFromScancode swaps in these virtual keys when Num Lock is off. The scan code and extended
// flag still come from the matching kKeys row.
constexpr KeypadNav kKeypadNav[] = {
    {SDL_SCANCODE_KP_1, 0x23}, {SDL_SCANCODE_KP_2, 0x28}, {SDL_SCANCODE_KP_3, 0x22}, {SDL_SCANCODE_KP_4, 0x25},
    {SDL_SCANCODE_KP_5, 0x0C}, {SDL_SCANCODE_KP_6, 0x27}, {SDL_SCANCODE_KP_7, 0x24}, {SDL_SCANCODE_KP_8, 0x26},
    {SDL_SCANCODE_KP_9, 0x21}, {SDL_SCANCODE_KP_0, 0x2D}, {SDL_SCANCODE_KP_PERIOD, 0x2E},
};

// Characters of the base (US) layout: unshifted and shifted.
struct CharRow {
  uint8_t vk;
  char plain;
  char shifted;
};
// toAscii falls back to this table for keys that are neither letters nor keypad digits. A row with
// equal plain and shifted values gives the same byte whatever Shift is.
constexpr CharRow kChars[] = {
    {'1', '1', '!'},  {'2', '2', '@'},  {'3', '3', '#'},  {'4', '4', '$'},   {'5', '5', '%'},  {'6', '6', '^'},
    {'7', '7', '&'},  {'8', '8', '*'},  {'9', '9', '('},  {'0', '0', ')'},   {0x20, ' ', ' '}, {0xBA, ';', ':'},
    {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'},
    {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'}, {0xE2, '\\', '|'}, {0x08, 8, 8},
    {0x09, 9, 9},     {0x0D, 13, 13},   {0x1B, 27, 27},   {0x6A, '*', '*'},  {0x6B, '+', '+'}, {0x6D, '-', '-'},
    {0x6E, '.', '.'}, {0x6F, '/', '/'},
};

// Control characters typed with Ctrl held (letters are handled apart).
struct CtrlRow {
  uint8_t vk;
  bool shift;  // the row needs Shift
  uint8_t ch;
};
// Looked up only while Ctrl is down and the key is not a letter. A row matches only when its shift
// flag equals the current Shift state, so Ctrl+6 without Shift types nothing.
constexpr CtrlRow kCtrlChars[] = {
    {0xDB, false, 27}, {0xDC, false, 28}, {0xDD, false, 29}, {'6', true, 30}, {0xBD, true, 31},
    {0x08, false, 127}, {0x0D, false, 10}, {0x1B, false, 27}, {0x20, false, 32}, {0xE2, false, 28},
};

// Key states: gAsync follows input as it arrives, gSync the messages taken from the queue.
std::mutex gStateMu;
// Indexed by virtual key. Bit 0x80 means held, and bit 0x01 flips on each fresh press.
uint8_t gAsync[256];
// Changed only by syncState as messages are taken, so it lags gAsync by whatever is still queued.
uint8_t gSync[256];

// The character the desktop typed for the key message being processed.
struct KeyText {
  // toAscii returns ch only while vk and scan match its query, so a character recorded for one key
  // is never reported for another.
  uint32_t vk = 0, scan = 0;
  uint8_t ch = 0;
  // Copied from the message's hasText flag; when false, toAscii falls back to the layout tables.
  bool valid = false;
};
// Overwritten by each key-down taken from the queue; key-ups leave the previous record in place.
KeyText gKeyText;

// The last pointer position in screen coordinates, written by routePointer and cursorWarp and read
// without gStateMu by makeQMsg.
std::atomic<int> gPtrX{0}, gPtrY{0};
// While set and live, every pointer event goes to this window whatever lies under the pointer, and
// inputTaken sends no cursor-setting message.
Window* gCapture = nullptr;

// The native origin of the next pointer event (GUI thread), with the native side's own time of
// the event when it gave one.
struct EventOrigin {
  // x and y are used only for an event of this same top-level window. routePointer clears the
  // whole record after one event.
  Window* top = nullptr;
  int x = 0, y = 0;
  // When true, inputMouseButton times the press with time instead of timeMs().
  bool timed = false;
  uint32_t time = 0;
};
EventOrigin gEventOrigin;

// The last press; its time on the native side's clock (timed) or on ours. Two presses are
// compared only on the same clock.
struct LastClick {
  Window* win = nullptr;
  // -1 matches no button, so an empty record can never turn a press into a double click.
  int button = -1;
  uint32_t time = 0;
  bool timed = false;
  int x = 0, y = 0;
};
LastClick gLastClick;
// The largest gap in milliseconds between two presses that still count as a double click;
// doubleClickTime reports it.
uint32_t gDblTime = 500;
// The largest distance in screen pixels, checked on each axis separately. For example, presses at
// (100,100) and (102,97) fail on y.
int gDblDist = 2;

// Created lazily by cursorSystem, one per id, and kept until cursorsReset.
Cursor* gSystem[kCursorCount] = {};
// Cursors from cursorCreate; cursorDestroy frees only pointers found here.
std::vector<Cursor*> gOwned;
Cursor* gCurrent = nullptr;
// Counts show calls minus hide calls. The cursor is visible while the count is zero or more, so
// two hides need two shows.
int gShowCount = 0;

// Linear search of kKeys. It returns null for scancodes the table does not list.
const KeyRow* rowOf(int sc) {
  for (const KeyRow& r : kKeys)
    if (r.sc == sc) return &r;
  return nullptr;
}

// A fresh press (prevDown false) flips the toggle bit of vk and of its side key, and every press
// sets the held bit. For example, Caps Lock from 0 goes to 0x81 when pressed, 0x01 when released,
// then 0x80 when pressed again.
void applyKey(uint8_t* st, uint32_t vk, uint32_t side, bool down, bool prevDown) {
  if (down) {
    if (!prevDown) {
      st[vk] ^= 0x01;
      if (side) st[side] ^= 0x01;
    }
    st[vk] |= 0x80;
    if (side) st[side] |= 0x80;
  } else {
    if (side) {
      st[side] &= static_cast<uint8_t>(~0x80);
      // The generic modifier is up only when both sides are.
      const uint32_t other = side ^ 1u;
      if (!(st[other] & 0x80)) st[vk] &= static_cast<uint8_t>(~0x80);
    } else {
      st[vk] &= static_cast<uint8_t>(~0x80);
    }
  }
}

// The window a pointer event goes to and the point in its client coordinates.
Window* routePointer(Window* top, int x, int y, int* cx, int* cy) {
  int sx = 0, sy = 0;
  // x and y are relative to top. The screen origin comes from the recorded native event when it
  // was for this same non-child window; otherwise it comes from the window's own position.
  if (gEventOrigin.top == top && !(top->flags & kWinChild)) {
    sx = gEventOrigin.x;
    sy = gEventOrigin.y;
  } else {
    detail::screenOrigin(top, &sx, &sy);
  }
  // The origin serves one event only; later events without a fresh inputPointerOrigin fall back to
  // screenOrigin.
  gEventOrigin = EventOrigin{};
  sx += x;
  sy += y;
  gPtrX.store(sx);
  gPtrY.store(sy);
  Window* target;
  // Capture takes priority over hit testing, but a captured window that is no longer live is
  // passed over, not released.
  if (gCapture && detail::isLive(gCapture)) {
    target = gCapture;
  } else {
    target = windowChildFromPoint(top, x, y);
    // With no child under the point, or a disabled one, the event is dropped; gPtrX and gPtrY have
    // already been updated by then.
    if (!target || !windowIsEnabled(target)) return nullptr;
  }
  // Client coordinates are the screen point minus the target's origin. For example, screen
  // (300,200) over a target at (250,150) gives (50,50).
  int ox = 0, oy = 0;
  detail::screenOrigin(target, &ox, &oy);
  *cx = sx - ox;
  *cy = sy - oy;
  return target;
}


// An up-arrow cursor drawn here: the desktop has none.
Cursor* makeUpArrow() {
  constexpr int kSize = 32;
  // A static buffer, cleared on each call. It is handed to cursorImage with hotspot (15,1), the
  // topmost pixel the loops draw.
  static uint8_t px[kSize * kSize * 4];
  std::memset(px, 0, sizeof(px));
  auto put = [](int x, int y, uint8_t v) {
    uint8_t* p = px + (y * kSize + x) * 4;
    p[0] = p[1] = p[2] = v;
    p[3] = 255;
  };
  // Head: row y spans x from 15-y to 15+y and is drawn at y+1. Edges and the last row are white,
  // the inside is black, and the rest stays transparent. For example, y=3 covers x 12..18.
  for (int y = 0; y < 12; ++y)
    for (int x = 15 - y; x <= 15 + y; ++x) put(x, y + 1, (x == 15 - y || x == 15 + y || y == 11) ? 255 : 0);
  // Shaft: columns 12..18 on rows 13..30, outlined the same way and as wide as the head's fourth
  // row.
  for (int y = 12; y < 30; ++y)
    for (int x = 12; x <= 18; ++x) put(x, y + 1, (x == 12 || x == 18 || y == 29) ? 255 : 0);
  auto* c = new Cursor;
  c->system = kCursorUpArrow;
  c->native = detail::ops().cursorImage(px, kSize, kSize, 15, 1);
  return c;
}

}  // namespace

namespace detail {

// Stamps the message with the time it is queued and the last tracked screen position, not with the
// native event's own time.
QMsg makeQMsg(Window* target, uint32_t msg, WParam w, LParam l, uint8_t kind) {
  QMsg q;
  q.msg.win = target;
  q.msg.message = msg;
  q.msg.w = w;
  q.msg.l = l;
  q.msg.time = timeMs();
  q.msg.ptX = gPtrX.load();
  q.msg.ptY = gPtrY.load();
  q.kind = kind;
  return q;
}

// Button and modifier flags for pointer messages, read from gAsync (the live state), not from the
// state as of taken messages.
static uint32_t mkFlags() {
  std::lock_guard<std::mutex> lk(gStateMu);
  uint32_t f = 0;
  if (gAsync[kVkLButton] & 0x80) f |= kMkLButton;
  if (gAsync[kVkRButton] & 0x80) f |= kMkRButton;
  if (gAsync[kVkMButton] & 0x80) f |= kMkMButton;
  if (gAsync[kVkShift] & 0x80) f |= kMkShift;
  if (gAsync[kVkControl] & 0x80) f |= kMkControl;
  return f;
}

// Clears key, text, capture, click and pointer state without telling the native side or any
// window. Cursors are left to cursorsReset.
void inputReset() {
  std::lock_guard<std::mutex> lk(gStateMu);
  std::memset(gAsync, 0, sizeof(gAsync));
  std::memset(gSync, 0, sizeof(gSync));
  gKeyText = KeyText{};
  gCapture = nullptr;
  gLastClick = LastClick{};
  gEventOrigin = EventOrigin{};
  gPtrX.store(0);
  gPtrY.store(0);
}

// Drops every reference to a window that is going away, so later routing and double-click matching
// never compare against it.
void inputForgetWindow(Window* win) {
  if (gCapture == win) gCapture = nullptr;
  if (gLastClick.win == win) gLastClick = LastClick{};
  if (gEventOrigin.top == win) gEventOrigin = EventOrigin{};
}

void inputKey(Window* top, int scancode, bool down, bool repeat) {
  // Num Lock decides whether keypad keys give digits or navigation keys.
  const bool numLock = ops().numLock();
  const KeyCode kc = keyFromScancode(scancode, numLock);
  if (!kc.vk) return;
  const KeyRow* row = rowOf(scancode);
  // For modifiers, the held bit of the side key is tested. Pressing one Shift while the other is
  // held is still a fresh press of that side.
  const uint32_t side = row ? row->side : 0;
  bool prevDown, alt, ctrl;
  {
    std::lock_guard<std::mutex> lk(gStateMu);
    prevDown = (gAsync[side ? side : kc.vk] & 0x80) != 0;
    // A repeat reported by the native side always counts as held, so it never flips the toggle
    // bit.
    if (down && repeat) prevDown = true;
    applyKey(gAsync, kc.vk, side, down, prevDown);
    alt = (gAsync[kVkMenu] & 0x80) != 0;
    ctrl = (gAsync[kVkControl] & 0x80) != 0;
  }
  // Alt combinations, Alt itself and F10 are system keys, as the classic desktop has it.
  const bool sys = !ctrl && (alt || kc.vk == kVkMenu || kc.vk == kVkF10);
  const uint32_t msg = down ? (sys ? kMsgSysKeyDown : kMsgKeyDown) : (sys ? kMsgSysKeyUp : kMsgKeyUp);
  // A disabled window cannot keep the keyboard (a desktop moves the focus away from it): the keys
  // go to the window the desktop delivered them to.
  Window* target = keyTarget(isLive(top) ? top : windowActive());
  if (!target || !windowIsEnabled(target)) return;
  // An auto-repeat may be merged into a pending message for the same key; when it is, nothing new
  // is queued.
  if (down && prevDown && queueCoalesceRepeat(target, msg, kc.vk)) return;
  // The Alt flag is also set when Alt itself is released, and the previous-state argument is true
  // for every release.
  const LParam l = makeKeyLParam(1, kc.scan, kc.extended, alt || (!down && kc.vk == kVkMenu), down ? prevDown : true,
                                 !down);
  QMsg q = makeQMsg(target, msg, kc.vk, l, kQKey);
  // sideVk travels with the message, so syncState and inputReleasesHeld update and check the side
  // key as well.
  q.sideVk = static_cast<uint8_t>(side);
  queueInput(q);
}

// Returns the focused window when it is live and enabled, otherwise the given window, which may be
// null.
Window* keyTarget(Window* queued) {
  Window* focus = windowFocus();
  return focus && isLive(focus) && windowIsEnabled(focus) ? focus : queued;
}

// Only the first code point is used. It is converted to CP1251 and attached to a pending key
// message; a result of zero or below attaches nothing.
void inputKeyText(std::string_view utf8) {
  if (utf8.empty()) return;
  size_t pos = 0;
  const int b = unicodeToCp1251(utf8Next(utf8, pos));
  if (b > 0) queueAttachText(static_cast<uint8_t>(b));
}

void inputMouseButton(Window* top, int button, bool down, int x, int y) {
  static constexpr uint32_t kVk[3] = {kVkLButton, kVkRButton, kVkMButton};
  static constexpr uint32_t kDown[3] = {kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown};
  // Only buttons 0, 1 and 2 index kVk and kDown; any other button, or a dead top window, is
  // ignored.
  if (button < 0 || button > 2 || !isLive(top)) return;
  {
    std::lock_guard<std::mutex> lk(gStateMu);
    applyKey(gAsync, kVk[button], 0, down, (gAsync[kVk[button]] & 0x80) != 0);
  }
  // A busy program reads presses made far apart at once: they are timed when they were made,
  // where the native side says so, not when they are read.
  const bool timed = gEventOrigin.top == top && gEventOrigin.timed;
  const uint32_t made = gEventOrigin.time;
  int cx = 0, cy = 0;
  Window* target = routePointer(top, x, y, &cx, &cy);
  if (!target) return;
  // An up message is the down message plus 1, and a double click is the down message plus 2,
  // following the numbering of the message constants.
  uint32_t msg = down ? kDown[button] : kDown[button] + 1;
  if (down) {
    const uint32_t now = timed ? made : timeMs();
    const int sx = gPtrX.load(), sy = gPtrY.load();
    const LastClick& lc = gLastClick;
    // A double click needs the same target, button and clock, a gap of at most gDblTime, and at
    // most gDblDist on each axis. Unsigned subtraction keeps the gap right across a clock wrap.
    // For example, presses at 1000 and 1400 ms qualify; presses at 1000 and 1600 ms do not.
    if (lc.win == target && lc.button == button && lc.timed == timed && now - lc.time <= gDblTime &&
        std::abs(sx - lc.x) <= gDblDist && std::abs(sy - lc.y) <= gDblDist) {
      msg = kDown[button] + 2;
      gLastClick = LastClick{};  // a third press is a plain press again
    } else {
      gLastClick = LastClick{target, button, now, timed, sx, sy};
    }
  }
  // The flags already reflect this button's change, because gAsync was updated first.
  queueInput(makeQMsg(target, msg, mkFlags(), makeLParam(cx, cy), kQButton));
}

// Routed like buttons; when routePointer finds no enabled target, the move is dropped.
void inputMouseMove(Window* top, int x, int y) {
  if (!isLive(top)) return;
  int cx = 0, cy = 0;
  Window* target = routePointer(top, x, y, &cx, &cy);
  if (!target) return;
  queueInput(makeQMsg(target, kMsgMouseMove, mkFlags(), makeLParam(cx, cy), kQMove));
}

// Must precede the pointer event it describes, for the same top window; the next routePointer call
// consumes it.
void inputPointerOrigin(Window* top, int x, int y, bool timed, uint32_t time) {
  gEventOrigin = EventOrigin{top, x, y, timed, time};
}

void inputMouseWheel(Window* top, int notches, int x, int y) {
  if (!isLive(top) || notches == 0) return;
  int cx = 0, cy = 0;
  Window* target = routePointer(top, x, y, &cx, &cy);
  if (!target) return;
  // The delta is notches times kWheelDelta, so -2 notches give -2*kWheelDelta, packed with the
  // flags.
  const WParam w = makeWParam(static_cast<int>(mkFlags()), notches * kWheelDelta);
  // Unlike button and move messages, lParam carries screen coordinates, not client ones.
  queueInput(makeQMsg(target, kMsgMouseWheel, w, makeLParam(gPtrX.load(), gPtrY.load()), kQMove));
}

namespace {

// The states as of the message: what the program's key and button queries answer.
void syncState(const QMsg& q) {
  const uint32_t m = q.msg.message;
  if (q.kind == kQKey) {
    const bool down = m == kMsgKeyDown || m == kMsgSysKeyDown;
    // Only a fresh key-down has prev clear, so only it flips the toggle bit in gSync, matching
    // what happened in gAsync.
    const bool prev = (static_cast<uint32_t>(q.msg.l) & kKeyPrevDown) != 0;
    std::lock_guard<std::mutex> lk(gStateMu);
    applyKey(gSync, static_cast<uint32_t>(q.msg.w), q.sideVk, down, down && prev);
  } else if (q.kind == kQButton) {
    // Relies on the left, right and middle message ranges following each other in that order, each
    // ending with its double-click message.
    const uint32_t vk = (m <= kMsgLButtonDblClk) ? kVkLButton : (m <= kMsgRButtonDblClk) ? kVkRButton : kVkMButton;
    const bool down = m != kMsgLButtonUp && m != kMsgRButtonUp && m != kMsgMButtonUp;
    std::lock_guard<std::mutex> lk(gStateMu);
    applyKey(gSync, vk, 0, down, (gSync[vk] & 0x80) != 0);
  }
}

}  // namespace

// True when the message releases a key or button that gSync shows as held; side keys are checked
// by their side virtual key. Any other message gives false.
bool inputReleasesHeld(const QMsg& q) {
  const uint32_t m = q.msg.message;
  uint32_t vk = 0;
  if (q.kind == kQKey && (m == kMsgKeyUp || m == kMsgSysKeyUp))
    vk = q.sideVk ? q.sideVk : static_cast<uint32_t>(q.msg.w);
  else if (q.kind == kQButton && (m == kMsgLButtonUp || m == kMsgRButtonUp || m == kMsgMButtonUp))
    vk = m == kMsgLButtonUp ? kVkLButton : m == kMsgRButtonUp ? kVkRButton : kVkMButton;
  if (!vk) return false;
  std::lock_guard<std::mutex> lk(gStateMu);
  return (gSync[vk] & 0x80) != 0;
}

// Updates gSync first, so state queries made while the message is handled already see its own
// change.
void inputTaken(const QMsg& q) {
  syncState(q);
  const uint32_t m = q.msg.message;
  if (q.kind == kQKey) {
    // Only key-downs record text; the record stays in place until the next key-down is taken.
    if (m == kMsgKeyDown || m == kMsgSysKeyDown) {
      std::lock_guard<std::mutex> lk(gStateMu);
      gKeyText.vk = static_cast<uint32_t>(q.msg.w);
      gKeyText.scan = keyScan(q.msg.l);
      gKeyText.ch = q.text;
      gKeyText.valid = q.hasText;
    }
    return;
  }
  if (q.kind == kQButton) {
    const bool down = m != kMsgLButtonUp && m != kMsgRButtonUp && m != kMsgMButtonUp;
    // A press or move with no capture set asks the target for its cursor, passing the client hit
    // code and the message number.
    if (down && !gCapture) callProc(q.msg.win, kMsgSetCursor, reinterpret_cast<WParam>(q.msg.win),
                                    makeLParam(kHitClient, static_cast<int>(m)));
    return;
  }
  if (q.kind == kQMove && m == kMsgMouseMove && !gCapture)
    callProc(q.msg.win, kMsgSetCursor, reinterpret_cast<WParam>(q.msg.win), makeLParam(kHitClient, static_cast<int>(m)));
}

// Frees every system and created cursor. Native handles are freed only while the backend is
// started; the objects are deleted in either case. The current cursor and show count are also
// reset.
void cursorsReset() {
  for (Cursor*& c : gSystem) {
    if (c) {
      if (c->native && started()) ops().cursorFree(c->native);
      delete c;
      c = nullptr;
    }
  }
  for (Cursor* c : gOwned) {
    if (c->native && started()) ops().cursorFree(c->native);
    delete c;
  }
  gOwned.clear();
  gCurrent = nullptr;
  gShowCount = 0;
}

}  // namespace detail

// Copies gSync, the state as of the last taken message, not the live state.
void keyboardState(uint8_t out[256]) {
  std::lock_guard<std::mutex> lk(gStateMu);
  std::memcpy(out, gSync, 256);
}

// The held bit gives 0xFF80 and the toggle bit gives 1. For example, a held, toggled key returns
// 0xFF81, which is negative as int16_t.
int16_t keyState(uint32_t vk) {
  if (vk > 255) return 0;
  std::lock_guard<std::mutex> lk(gStateMu);
  return static_cast<int16_t>(((gSync[vk] & 0x80) ? 0xFF80 : 0) | (gSync[vk] & 1));
}

// Same encoding, read from gAsync, the state as input arrives.
int16_t asyncKeyState(uint32_t vk) {
  if (vk > 255) return 0;
  std::lock_guard<std::mutex> lk(gStateMu);
  return static_cast<int16_t>(((gAsync[vk] & 0x80) ? 0xFF80 : 0) | (gAsync[vk] & 1));
}

// Returns the number of bytes written, 0 or 1. It tries, in order: Ctrl+Alt (nothing), the
// recorded desktop character when there is no Ctrl and vk and scan match, letters, the Ctrl table,
// keypad digits, then the base table.
int toAscii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint8_t* out) {
  if (!state || !out || vk > 255) return 0;
  const bool ctrl = state[kVkControl] & 0x80;
  const bool alt = state[kVkMenu] & 0x80;
  const bool shift = state[kVkShift] & 0x80;
  const bool caps = state[kVkCapital] & 0x01;
  // Ctrl+Alt is the alternate graphics shift; the base layout types nothing with it.
  if (ctrl && alt) return 0;
  if (!ctrl) {
    std::lock_guard<std::mutex> lk(gStateMu);
    if (gKeyText.valid && gKeyText.vk == vk && gKeyText.scan == scan) {
      *out = gKeyText.ch;
      return 1;
    }
  }
  // Shift and Caps Lock cancel each other: Shift with Caps on gives 'a' (vk+32).
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+A gives 1, up to Ctrl+Z, which gives 26.
    if (ctrl) {
      *out = static_cast<uint8_t>(vk - 'A' + 1);
      return 1;
    }
    *out = static_cast<uint8_t>((shift != caps) ? vk : vk + 32);
    return 1;
  }
  if (ctrl) {
    for (const CtrlRow& r : kCtrlChars)
      if (r.vk == vk && r.shift == shift) {
        *out = r.ch;
        return 1;
      }
    return 0;
  }
  // Keypad digits ignore Shift and are reached only when no recorded character matched.
  if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) {
    *out = static_cast<uint8_t>('0' + (vk - kVkNumpad0));
    return 1;
  }
  for (const CharRow& r : kChars)
    if (r.vk == vk) {
      *out = static_cast<uint8_t>(shift ? r.shifted : r.plain);
      return 1;
    }
  return 0;
}

KeyCode keyFromScancode(int sc, bool numLock) {
  KeyCode k;
  const KeyRow* row = rowOf(sc);
  if (!row) return k;
  k.vk = row->vk;
  k.scan = row->scan;
  k.extended = row->ext;
  // With Num Lock off, only the virtual key changes for the keypad digits and point.
  if (!numLock)
    for (const KeypadNav& n : kKeypadNav)
      if (n.sc == sc) k.vk = n.vk;
  return k;
}

// Prefers the native position when the backend is started and reports one, else the tracked
// position. It returns whether the backend is started, though x and y are filled either way.
bool cursorPos(int* x, int* y) {
  int px = gPtrX.load(), py = gPtrY.load();
  if (detail::started()) {
    int ax = 0, ay = 0;
    if (detail::ops().cursorPos(&ax, &ay)) px = ax, py = ay;
  }
  if (x) *x = px;
  if (y) *y = py;
  return detail::started();
}

// Fails when the backend is not started or win is not live; otherwise converts the screen point to
// client coordinates.
bool cursorClientPos(const Window* win, int* x, int* y) {
  int px = 0, py = 0;
  if (!cursorPos(&px, &py) || !detail::isLive(win)) return false;
  windowScreenToClient(win, &px, &py);
  if (x) *x = px;
  if (y) *y = py;
  return true;
}

// Sets the tracked position before the native warp, so it matches the warp target at once.
bool cursorWarp(int x, int y) {
  if (!detail::started()) return false;
  gPtrX.store(x);
  gPtrY.store(y);
  detail::ops().warp(x, y);
  return true;
}

// Returns the previous capture. An invalid or unchanged win changes nothing. Otherwise the old
// holder loses native capture and is told the new window before the new one takes capture.
Window* captureSet(Window* win) {
  Window* old = gCapture;
  if (!windowIsValid(win)) return old;
  if (old == win) return old;
  gCapture = win;
  if (old && detail::isLive(old)) {
    detail::ops().capture(detail::topOf(old), false);
    detail::callProc(old, kMsgCaptureChanged, 0, reinterpret_cast<LParam>(win));
  }
  // A valid window that is not live is recorded as the capture, but without native capture.
  if (detail::isLive(win)) detail::ops().capture(detail::topOf(win), true);
  return old;
}

// Returns false only when nothing holds capture; the old holder is told with a null new window.
bool captureRelease() {
  Window* old = gCapture;
  if (!old) return false;
  gCapture = nullptr;
  if (detail::isLive(old)) {
    detail::ops().capture(detail::topOf(old), false);
    detail::callProc(old, kMsgCaptureChanged, 0, 0);
  }
  return true;
}

Window* captureGet() { return gCapture; }

uint32_t doubleClickTime() { return gDblTime; }

// Returns null before the backend starts and for ids outside 0..kCursorCount-1. The up arrow is
// drawn here; the others come from the backend.
Cursor* cursorSystem(SystemCursor id) {
  if (!detail::started() || id < 0 || id >= kCursorCount) return nullptr;
  if (!gSystem[id]) {
    if (id == kCursorUpArrow) {
      gSystem[id] = makeUpArrow();
    } else {
      auto* c = new Cursor;
      c->system = id;
      c->native = detail::ops().cursorSystem(id);
      gSystem[id] = c;
    }
  }
  return gSystem[id];
}

// Each side must be 1..256. The hotspot is clamped into the image, so hotX 40 on a 32-wide image
// becomes 31.
Cursor* cursorCreate(const uint8_t* rgba, int width, int height, int hotX, int hotY) {
  if (!detail::started() || !rgba || width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
  auto* c = new Cursor;
  c->native = detail::ops().cursorImage(rgba, width, height, std::clamp(hotX, 0, width - 1),
                                        std::clamp(hotY, 0, height - 1));
  gOwned.push_back(c);
  return c;
}

// Frees only cursors from cursorCreate; system cursors and unknown pointers are ignored.
void cursorDestroy(Cursor* cursor) {
  auto it = std::find(gOwned.begin(), gOwned.end(), cursor);
  if (it == gOwned.end()) return;
  gOwned.erase(it);
  if (gCurrent == cursor) gCurrent = nullptr;
  if (cursor->native && detail::started()) detail::ops().cursorFree(cursor->native);
  delete cursor;
}

// Records any cursor, null included, but applies it natively only when it differs from the current
// one, has a native handle and the backend is started.
Cursor* cursorSet(Cursor* cursor) {
  Cursor* old = gCurrent;
  gCurrent = cursor;
  if (cursor && cursor != old && cursor->native && detail::started()) detail::ops().cursorApply(cursor->native);
  return old;
}

Cursor* cursorCurrent() { return gCurrent; }

// Returns the new count. From 0, show(false) gives -1 and hides the cursor; show(true) then gives
// 0 and shows it again.
int cursorShow(bool show) {
  gShowCount += show ? 1 : -1;
  if (detail::started()) detail::ops().cursorVisible(gShowCount >= 0);
  return gShowCount;
}

}  // namespace plat
