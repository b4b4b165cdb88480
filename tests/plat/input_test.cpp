// Keyboard and pointer input on the null back-end, injected as the desktop delivers it.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "plat/input.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/null/null.h"
#include "plat/timer.h"
#include "support_plat.h"

namespace {

using plattest::NullPlatform;

// Fixture on the null back-end: each test gets a visible top-level window placed at screen
// 100,100, 200 by 150, whose procedure records what it is sent; the screen points checked later
// are this origin plus client coordinates.
class PlatInput : public NullPlatform {
 protected:
  void SetUp() override {
    NullPlatform::SetUp();
    win_ = plat::windowCreate(nullptr, "w", 100, 100, 200, 150, plat::kWinVisible, plattest::recordingProc, nullptr);
    ASSERT_NE(win_, nullptr);
    // Emptied here so that the first message a test takes comes from its own injected input, not
    // from creating and showing the window.
    plattest::drain();
  }
  // Takes the next message, applying its key state as a loop would.
  plat::Msg next() {
    plat::Msg m;
    // On an empty queue the test fails here, but the Msg is still returned, so the caller's field
    // checks fail too rather than stopping.
    EXPECT_TRUE(plat::peekMessage(&m));
    return m;
  }
  plat::Window* win_ = nullptr;
};

// Translates a key message with the key state as of the last message taken, so it must be called
// after next() returns that message; 0 stands for no character and cannot be told from a real NUL.
uint8_t charOf(const plat::Msg& m) {
  uint8_t state[256];
  plat::keyboardState(state);
  uint8_t ch = 0;
  return plat::toAscii(static_cast<uint32_t>(m.w), plat::keyScan(m.l), state, &ch) ? ch : 0;
}

TEST_F(PlatInput, ShiftAGivesVkAWithGenericAndLeftShiftDown) {
  plat::null::key(win_, SDL_SCANCODE_LSHIFT, true);
  plat::null::key(win_, SDL_SCANCODE_A, true, false, "A");
  plat::null::key(win_, SDL_SCANCODE_A, false);
  plat::null::key(win_, SDL_SCANCODE_LSHIFT, false);
  plat::Msg m = next();
  EXPECT_EQ(m.message, plat::kMsgKeyDown);
  EXPECT_EQ(m.w, plat::kVkShift);
  EXPECT_EQ(plat::keyScan(m.l), 0x2Au);
  m = next();
  EXPECT_EQ(m.message, plat::kMsgKeyDown);
  EXPECT_EQ(m.w, 0x41u);
  // The low word is the repeat count 1 and 0x1E is the scan code above it; the key-up at 703 has
  // the same bits plus 0xC0000000.
  EXPECT_EQ(static_cast<uint32_t>(m.l), 0x001E0001u);
  // The state read here is as of the A message: generic and left Shift down, right Shift up.
  EXPECT_LT(plat::keyState(plat::kVkShift), 0);
  EXPECT_LT(plat::keyState(plat::kVkLShift), 0);
  EXPECT_GE(plat::keyState(plat::kVkRShift), 0);
  EXPECT_EQ(charOf(m), 'A');
  m = next();
  EXPECT_EQ(m.message, plat::kMsgKeyUp);
  EXPECT_EQ(static_cast<uint32_t>(m.l), 0xC01E0001u);
  m = next();
  EXPECT_EQ(m.w, plat::kVkShift);
  // Only once the Shift key-up has been taken do both Shift entries clear.
  EXPECT_GE(plat::keyState(plat::kVkShift), 0);
  EXPECT_GE(plat::keyState(plat::kVkLShift), 0);
}

TEST_F(PlatInput, KeyStateFollowsTheQueueNotTheDevice) {
  plat::null::key(win_, SDL_SCANCODE_LCTRL, true);
  // The async state follows the injection at once; keyState lags until next() takes the message.
  EXPECT_LT(plat::asyncKeyState(plat::kVkControl), 0);
  EXPECT_GE(plat::keyState(plat::kVkControl), 0);  // not taken yet
  next();
  EXPECT_LT(plat::keyState(plat::kVkControl), 0);
  EXPECT_LT(plat::keyState(plat::kVkLControl), 0);
}

TEST_F(PlatInput, BothShiftsReleaseTheGenericKeyOnlyWhenBothAreUp) {
  plat::null::key(win_, SDL_SCANCODE_LSHIFT, true);
  plat::null::key(win_, SDL_SCANCODE_RSHIFT, true);
  plat::null::key(win_, SDL_SCANCODE_LSHIFT, false);
  plattest::drain();
  // The generic Shift follows the two sides together: with the left one up and the right still
  // held it stays down.
  EXPECT_LT(plat::keyState(plat::kVkShift), 0);
  EXPECT_GE(plat::keyState(plat::kVkLShift), 0);
  EXPECT_LT(plat::keyState(plat::kVkRShift), 0);
  plat::null::key(win_, SDL_SCANCODE_RSHIFT, false);
  plattest::drain();
  EXPECT_GE(plat::keyState(plat::kVkShift), 0);
}

TEST_F(PlatInput, ExtendedBitScanCodesAndVirtualKeys) {
  struct Case {
    int sc;
    uint32_t vk;
    uint32_t scan;
    bool ext;
  };
  // Left and right Ctrl, like Return and keypad Enter, share one virtual key and scan code and
  // differ only in the extended bit.
  const Case cases[] = {
      {SDL_SCANCODE_DELETE, plat::kVkDelete, 0x53, true}, {SDL_SCANCODE_INSERT, plat::kVkInsert, 0x52, true},
      {SDL_SCANCODE_HOME, plat::kVkHome, 0x47, true},     {SDL_SCANCODE_END, plat::kVkEnd, 0x4F, true},
      {SDL_SCANCODE_PAGEUP, plat::kVkPrior, 0x49, true},  {SDL_SCANCODE_PAGEDOWN, plat::kVkNext, 0x51, true},
      {SDL_SCANCODE_LEFT, plat::kVkLeft, 0x4B, true},     {SDL_SCANCODE_UP, plat::kVkUp, 0x48, true},
      {SDL_SCANCODE_RIGHT, plat::kVkRight, 0x4D, true},   {SDL_SCANCODE_DOWN, plat::kVkDown, 0x50, true},
      {SDL_SCANCODE_RCTRL, plat::kVkControl, 0x1D, true}, {SDL_SCANCODE_LCTRL, plat::kVkControl, 0x1D, false},
      {SDL_SCANCODE_KP_ENTER, plat::kVkReturn, 0x1C, true}, {SDL_SCANCODE_RETURN, plat::kVkReturn, 0x1C, false},
      {SDL_SCANCODE_KP_DIVIDE, plat::kVkDivide, 0x35, true}, {SDL_SCANCODE_F5, 0x74, 0x3F, false},
      {SDL_SCANCODE_F12, plat::kVkF12, 0x58, false},      {SDL_SCANCODE_ESCAPE, plat::kVkEscape, 0x01, false},
      {SDL_SCANCODE_GRAVE, plat::kVkOem3, 0x29, false},   {SDL_SCANCODE_SEMICOLON, plat::kVkOem1, 0x27, false},
      {SDL_SCANCODE_KP_MULTIPLY, plat::kVkMultiply, 0x37, false},
  };
  // Each key is pressed and released before either message is taken; the extended bit must match
  // on both.
  for (const Case& c : cases) {
    plat::null::key(win_, c.sc, true);
    plat::null::key(win_, c.sc, false);
    plat::Msg down = next();
    plat::Msg up = next();
    EXPECT_EQ(down.message, plat::kMsgKeyDown) << c.sc;
    EXPECT_EQ(down.w, c.vk) << c.sc;
    EXPECT_EQ(plat::keyScan(down.l), c.scan) << c.sc;
    EXPECT_EQ(plat::keyIsExtended(down.l), c.ext) << c.sc;
    EXPECT_EQ(plat::keyIsExtended(up.l), c.ext) << c.sc;
  }
}

TEST_F(PlatInput, KeypadFollowsNumLock) {
  EXPECT_EQ(plat::keyFromScancode(SDL_SCANCODE_KP_7, false).vk, plat::kVkHome);
  // With Num Lock off, keypad 7 maps to Home but without the extended bit that the dedicated Home
  // key carries.
  EXPECT_FALSE(plat::keyFromScancode(SDL_SCANCODE_KP_7, false).extended);
  EXPECT_EQ(plat::keyFromScancode(SDL_SCANCODE_KP_7, true).vk, plat::kVkNumpad0 + 7);
  EXPECT_EQ(plat::keyFromScancode(SDL_SCANCODE_KP_PERIOD, true).vk, plat::kVkDecimal);
  plat::null::key(win_, SDL_SCANCODE_NUMLOCKCLEAR, true);
  plat::null::key(win_, SDL_SCANCODE_NUMLOCKCLEAR, false);
  plat::null::key(win_, SDL_SCANCODE_KP_3, true);
  plattest::drain();
  // One press and release of Num Lock sets the toggle bit, bit 0; keypad 3 is then read as numpad
  // 3 held down.
  EXPECT_EQ(plat::keyState(plat::kVkNumLock) & 1, 1);
  EXPECT_LT(plat::keyState(plat::kVkNumpad0 + 3), 0);
}

TEST_F(PlatInput, AltMakesSystemKeysAndF10Too) {
  plat::null::key(win_, SDL_SCANCODE_LALT, true);
  plat::null::key(win_, SDL_SCANCODE_X, true);
  plat::null::key(win_, SDL_SCANCODE_X, false);
  plat::null::key(win_, SDL_SCANCODE_LALT, false);
  plat::null::key(win_, SDL_SCANCODE_F10, true);
  // Alt down, X down, X up and Alt up all come as system keys, and so does F10 pressed with no Alt
  // held.
  const uint32_t want[] = {plat::kMsgSysKeyDown, plat::kMsgSysKeyDown, plat::kMsgSysKeyUp, plat::kMsgSysKeyUp,
                           plat::kMsgSysKeyDown};
  for (uint32_t w : want) {
    plat::Msg m = next();
    EXPECT_EQ(m.message, w);
  }
  // Alt is in the context bit while held.
  plat::null::key(win_, SDL_SCANCODE_RALT, true);
  plat::Msg m = next();
  // Right Alt sets the Alt context bit on its own message, is extended, and shows as the
  // right-hand menu key.
  EXPECT_NE(static_cast<uint32_t>(m.l) & plat::kKeyAltDown, 0u);
  EXPECT_TRUE(plat::keyIsExtended(m.l));
  EXPECT_LT(plat::keyState(plat::kVkRMenu), 0);
}

TEST_F(PlatInput, HeldKeyRepeatsWithPreviousStateAndCoalesces) {
  plat::null::key(win_, SDL_SCANCODE_RIGHT, true);
  plat::null::key(win_, SDL_SCANCODE_RIGHT, true, true);
  plat::null::key(win_, SDL_SCANCODE_RIGHT, true, true);
  plat::Msg first = next();
  plat::Msg rep = next();
  // The first press has a count of 1 and no previous-down bit; the two repeats behind it share one
  // message.
  EXPECT_EQ(plat::keyRepeat(first.l), 1u);
  EXPECT_EQ(static_cast<uint32_t>(first.l) & plat::kKeyPrevDown, 0u);
  // Repeats that pile up in the queue travel as one message with a count.
  EXPECT_EQ(plat::keyRepeat(rep.l), 2u);
  EXPECT_NE(static_cast<uint32_t>(rep.l) & plat::kKeyPrevDown, 0u);
  plat::Msg m;
  // Three injected events gave only two messages: the queue is empty now.
  EXPECT_FALSE(plat::peekMessage(&m));
}

TEST_F(PlatInput, ToAsciiTable) {
  struct Case {
    uint32_t vk;
    bool shift, ctrl, caps;
    int want;  // -1: no character
  };
  const Case cases[] = {
      {'A', false, false, false, 'a'},  {'A', true, false, false, 'A'},   {'A', false, false, true, 'A'},
      {'A', true, false, true, 'a'},    {'A', false, true, false, 1},     {'Q', true, true, false, 17},
      {'Z', false, true, false, 26},    {'1', true, false, false, '!'},   {'0', false, false, false, '0'},
      {plat::kVkOem2, true, false, false, '?'}, {plat::kVkOemMinus, false, false, false, '-'},
      {plat::kVkBack, false, false, false, 8},  {plat::kVkBack, false, true, false, 127},
      {plat::kVkReturn, false, false, false, 13}, {plat::kVkReturn, false, true, false, 10},
      {plat::kVkEscape, false, false, false, 27}, {plat::kVkTab, false, false, false, 9},
      {plat::kVkSpace, false, false, false, ' '}, {plat::kVkOem4, false, true, false, 27},
      {plat::kVkNumpad0 + 5, false, false, false, '5'}, {plat::kVkDecimal, false, false, false, '.'},
      {plat::kVkDelete, false, false, false, -1}, {0x74, false, false, false, -1},
      {plat::kVkLeft, false, false, false, -1},   {'1', false, true, false, -1},
  };
  // Only the state array matters here: 0x80 marks a held key, 0x01 on Caps Lock its toggle. Shift
  // and Caps cancel on letters; Ctrl with a letter gives its place in the alphabet ('A' 1, 'Q' 17,
  // 'Z' 26); Ctrl with a digit gives nothing.
  for (const Case& c : cases) {
    uint8_t st[256] = {};
    if (c.shift) st[plat::kVkShift] = 0x80;
    if (c.ctrl) st[plat::kVkControl] = 0x80;
    if (c.caps) st[plat::kVkCapital] = 0x01;
    uint8_t ch = 0;
    // A scan code of 0 leaves the result to the virtual key and the state.
    const int n = plat::toAscii(c.vk, 0, st, &ch);
    if (c.want < 0) {
      EXPECT_EQ(n, 0) << "vk " << c.vk;
    } else {
      EXPECT_EQ(n, 1) << "vk " << c.vk;
      EXPECT_EQ(ch, c.want) << "vk " << c.vk;
    }
  }
}

TEST_F(PlatInput, TextFromTheDesktopLayoutIsWindows1251) {
  // The key at F's place types the Cyrillic "а" on a Russian layout.
  plat::null::key(win_, SDL_SCANCODE_F, true, false, "\xD0\xB0");
  plat::null::key(win_, SDL_SCANCODE_F, false);
  plat::null::key(win_, SDL_SCANCODE_F, true);  // no text: the base layout
  plat::Msg m = next();
  EXPECT_EQ(m.w, static_cast<plat::WParam>('F'));
  // The desktop's UTF-8 text turns into the single byte 0xE0, although the virtual key stays 'F'.
  EXPECT_EQ(charOf(m), 0xE0);
  // Skips the key-up of the first press.
  next();
  m = next();
  EXPECT_EQ(charOf(m), 'f');
  // Ctrl wins over the layout's text: Ctrl+letter is a control code.
  plat::null::key(win_, SDL_SCANCODE_LCTRL, true);
  plat::null::key(win_, SDL_SCANCODE_C, true, false, "\xD1\x81");
  // Skips the Ctrl key-down; the C press then gives 3 despite its text.
  next();
  m = next();
  EXPECT_EQ(charOf(m), 3);
}

TEST_F(PlatInput, DoubleClickThenThirdPressIsPlain) {
  plat::null::mouseButton(win_, 0, true, 10, 10);
  plat::null::mouseButton(win_, 0, false, 10, 10);
  plat::null::clockAdvance(100);
  // One pixel off in x and y, 100 ms later, still pairs as a double click; the third press after
  // it starts anew and is a plain press.
  plat::null::mouseButton(win_, 0, true, 11, 9);
  plat::null::mouseButton(win_, 0, false, 11, 9);
  plat::null::clockAdvance(100);
  plat::null::mouseButton(win_, 0, true, 11, 9);
  plat::null::mouseButton(win_, 0, false, 11, 9);
  const uint32_t want[] = {plat::kMsgLButtonDown, plat::kMsgLButtonUp, plat::kMsgLButtonDblClk,
                           plat::kMsgLButtonUp,   plat::kMsgLButtonDown, plat::kMsgLButtonUp};
  for (uint32_t w : want) EXPECT_EQ(next().message, w);
}

TEST_F(PlatInput, NoDoubleClickWhenLateFarOrAnotherButton) {
  struct Case {
    uint32_t waitMs;
    int dx;
    int secondButton;
    uint32_t want;
  };
  const Case cases[] = {
      {plat::doubleClickTime(), 0, 0, plat::kMsgLButtonDblClk},
      {plat::doubleClickTime() + 1, 0, 0, plat::kMsgLButtonDown},
      {10, 3, 0, plat::kMsgLButtonDown},
      {10, 0, 1, plat::kMsgRButtonDown},
  };
  int x = 20;
  for (const Case& c : cases) {
    // Each case moves the clock by 5000 ms and the point by 20 pixels, so no press can pair with
    // one from an earlier case.
    plat::null::clockAdvance(5000);
    x += 20;
    plat::null::mouseButton(win_, 0, true, x, 20);
    plat::null::mouseButton(win_, 0, false, x, 20);
    plat::null::clockAdvance(c.waitMs);
    plat::null::mouseButton(win_, c.secondButton, true, x + c.dx, 20);
    plat::null::mouseButton(win_, c.secondButton, false, x + c.dx, 20);
    // Drops the first press and release; after the check the second release is dropped too,
    // leaving the queue empty for the next case.
    next();
    next();
    EXPECT_EQ(next().message, c.want) << c.waitMs << " " << c.dx;
    next();
  }
}

TEST_F(PlatInput, MouseMessagesCarryClientCoordinatesAndKeyFlags) {
  plat::null::key(win_, SDL_SCANCODE_LSHIFT, true);
  plat::null::mouseButton(win_, 1, true, 30, 40);
  // Skips the Shift key-down.
  next();
  plat::Msg m = next();
  EXPECT_EQ(m.message, plat::kMsgRButtonDown);
  EXPECT_EQ(plat::xFromLParam(m.l), 30);
  EXPECT_EQ(plat::yFromLParam(m.l), 40);
  // wParam carries the pressed button together with the held Shift.
  EXPECT_EQ(m.w, plat::kMkRButton | plat::kMkShift);
  // Screen point = window origin 100,100 + client 30,40.
  EXPECT_EQ(m.ptX, 130);
  EXPECT_EQ(m.ptY, 140);
  EXPECT_LT(plat::keyState(plat::kVkRButton), 0);
  plat::null::mouseWheel(win_, -2, 30, 40);
  m = next();
  EXPECT_EQ(m.message, plat::kMsgMouseWheel);
  // Two notches down give -240, 120 per notch.
  EXPECT_EQ(plat::wheelDelta(m.w), -240);
  EXPECT_EQ(plat::xFromLParam(m.l), 130);  // the wheel carries screen coordinates
}

TEST_F(PlatInput, MovesCoalesceAndAskForTheCursor) {
  plat::null::mouseMove(win_, 1, 1);
  plat::null::mouseMove(win_, 2, 2);
  plat::null::mouseMove(win_, 3, 4);
  // Cleared after the injections, so what is recorded afterwards comes only from taking the
  // message.
  plattest::Recorder::get().clear();
  plat::Msg m = next();
  EXPECT_EQ(m.message, plat::kMsgMouseMove);
  // Three moves collapse into one message carrying the last point.
  EXPECT_EQ(plat::xFromLParam(m.l), 3);
  EXPECT_EQ(plat::yFromLParam(m.l), 4);
  EXPECT_FALSE(plat::peekMessage(&m));
  const auto sc = plattest::Recorder::get().of(plat::kMsgSetCursor);
  ASSERT_EQ(sc.size(), 1u);
  // The one SetCursor carries the client hit code in its low word and the mouse message that
  // caused it in its high word.
  EXPECT_EQ(plat::loWord(static_cast<uintptr_t>(sc[0].l)), plat::kHitClient);
  EXPECT_EQ(plat::hiWord(static_cast<uintptr_t>(sc[0].l)), plat::kMsgMouseMove);
}

TEST_F(PlatInput, ChildWindowsGetTheirOwnMouseMessages) {
  plat::Window* child = plat::windowCreate(win_, "c", 50, 60, 40, 30, plat::kWinChild | plat::kWinVisible,
                                           plattest::recordingProc, nullptr);
  plattest::drain();
  // The child lies at 50,60, so parent point 55,65 reaches it as 5,5.
  plat::null::mouseButton(win_, 0, true, 55, 65);
  plat::Msg m = next();
  EXPECT_EQ(m.win, child);
  EXPECT_EQ(plat::xFromLParam(m.l), 5);
  EXPECT_EQ(plat::yFromLParam(m.l), 5);
  plat::null::mouseButton(win_, 0, false, 10, 10);
  EXPECT_EQ(next().win, win_);
  // While the child holds the capture it gets everything, outside coordinates included.
  plat::captureSet(child);
  EXPECT_TRUE(plat::null::captured());
  plat::null::mouseMove(win_, 10, 10);
  m = next();
  EXPECT_EQ(m.win, child);
  // While captured, parent point 10,10 is given in the child's coordinates: 10-50 = -40, 10-60 =
  // -50.
  EXPECT_EQ(plat::xFromLParam(m.l), -40);
  EXPECT_EQ(plat::yFromLParam(m.l), -50);
  EXPECT_EQ(plat::captureGet(), child);
  EXPECT_TRUE(plat::captureRelease());
  // A second release finds no capture and returns false.
  EXPECT_FALSE(plat::captureRelease());
  EXPECT_FALSE(plat::null::captured());
  // A hidden or disabled child lets the parent, or nobody, have the click.
  plat::windowShow(child, plat::kShowHide);
  plat::null::mouseButton(win_, 0, true, 55, 65);
  EXPECT_EQ(next().win, win_);
  plat::windowShow(child, plat::kShowShow);
  plat::windowEnable(child, false);
  // Drains what showing and disabling the child queued, so the empty queue below shows the click
  // was dropped.
  plattest::drain();
  plat::null::mouseButton(win_, 0, true, 55, 65);
  // A disabled child swallows the click: neither it nor the parent gets a message.
  EXPECT_FALSE(plat::peekMessage(&m));
}

TEST_F(PlatInput, DestroyingTheCaptureWindowReleasesIt) {
  plat::Window* child =
      plat::windowCreate(win_, "c", 0, 0, 10, 10, plat::kWinChild | plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::captureSet(child);
  plat::windowDestroy(child);
  // Destroying the window that holds the capture leaves no capture behind.
  EXPECT_EQ(plat::captureGet(), nullptr);
}

TEST_F(PlatInput, KeysGoToTheFocusWindow) {
  plat::Window* child =
      plat::windowCreate(win_, "c", 0, 0, 10, 10, plat::kWinChild | plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::windowSetFocus(child);
  plattest::drain();
  plat::null::key(win_, SDL_SCANCODE_B, true);
  // The key was injected at the parent, yet the message goes to the child holding the focus.
  EXPECT_EQ(next().win, child);
}

TEST_F(PlatInput, CursorsExistWithoutADesktop) {
  plat::Cursor* arrow = plat::cursorSystem(plat::kCursorArrow);
  ASSERT_NE(arrow, nullptr);
  // System cursors are made once and returned again on each later call.
  EXPECT_EQ(plat::cursorSystem(plat::kCursorArrow), arrow);
  for (int id = 0; id < plat::kCursorCount; ++id)
    EXPECT_NE(plat::cursorSystem(static_cast<plat::SystemCursor>(id)), nullptr);
  uint8_t px[4 * 4 * 4] = {};
  // A 4 by 4 image of 4 bytes a pixel; its hot spot 9,9 lies outside the image and is still
  // accepted.
  plat::Cursor* own = plat::cursorCreate(px, 4, 4, 9, 9);
  ASSERT_NE(own, nullptr);
  // cursorSet returns the cursor it replaces, null on the first call.
  EXPECT_EQ(plat::cursorSet(own), nullptr);
  EXPECT_EQ(plat::cursorSet(arrow), own);
  EXPECT_EQ(plat::cursorCurrent(), arrow);
  plat::cursorDestroy(own);
  plat::cursorDestroy(arrow);  // shared: left alone
  EXPECT_EQ(plat::cursorCurrent(), arrow);
  // A zero width is refused.
  EXPECT_EQ(plat::cursorCreate(px, 0, 4, 0, 0), nullptr);
  // cursorShow returns a count that hiding takes to -1 and showing brings back to 0.
  EXPECT_EQ(plat::cursorShow(false), -1);
  EXPECT_FALSE(plat::null::cursorShown());
  EXPECT_EQ(plat::cursorShow(true), 0);
  EXPECT_TRUE(plat::null::cursorShown());
  EXPECT_TRUE(plat::cursorWarp(300, 200));
  int x = 0, y = 0;
  EXPECT_TRUE(plat::cursorClientPos(win_, &x, &y));
  // Screen 300,200 less the window origin 100,100 gives client 200,100.
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
}

}  // namespace
