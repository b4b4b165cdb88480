// Key words: the tables of key numbers and character keys, normalising, and the translation of
// key messages as the window procedure does it (null back-end, injected keys).
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <vector>

#include "gw/glsetup.h"
#include "gw/key.h"
#include "plat/null/null.h"
#include "support_gw.h"

namespace {

// Each key number must give both its code and its character rule; function, editing and
// numeric-pad keys have a code but no character, Space, digits, letters and the listed OEM keys
// have a character but no code, and keys such as Decimal, Caps Lock, the key past F12 and Shift
// have neither.
TEST(GwKey, KeyNumbersAndCharacterKeys) {
  struct Case {
    uint32_t vk, code, ch;
  };
  // The numeric pad runs in order: kVkNumpad0 + 9 lands at 0x1C + 9 = 0x25, just before Multiply
  // at 0x26.
  const Case cases[] = {
      {plat::kVkF1, 0x01, 0},           {plat::kVkF12, 0x0C, 0},        {plat::kVkTab, 0x0D, 0},
      {plat::kVkBack, 0x0E, 0},         {plat::kVkPrior, 0x0F, 0},      {plat::kVkNext, 0x10, 0},
      {plat::kVkHome, 0x11, 0},         {plat::kVkEnd, 0x12, 0},        {plat::kVkLeft, 0x13, 0},
      {plat::kVkUp, 0x14, 0},           {plat::kVkRight, 0x15, 0},      {plat::kVkDown, 0x16, 0},
      {plat::kVkInsert, 0x17, 0},       {plat::kVkDelete, 0x18, 0},     {plat::kVkEscape, 0x19, 0},
      {plat::kVkPause, 0x1A, 0},        {plat::kVkReturn, 0x1B, 0},     {plat::kVkNumpad0, 0x1C, 0},
      {plat::kVkNumpad0 + 9, 0x25, 0},  {plat::kVkMultiply, 0x26, 0},   {plat::kVkAdd, 0x27, 0},
      {plat::kVkSeparator, 0x28, 0},    {plat::kVkSubtract, 0x29, 0},   {plat::kVkDivide, 0x2A, 0},
      {plat::kVkDecimal, 0, 0},         {plat::kVkCapital, 0, 0},       {plat::kVkF1 + 12, 0, 0},
      {plat::kVkSpace, 0, 0x20},        {'0', 0, '0'},                  {'Z', 0, 'Z'},
      {plat::kVkOem1, 0, 0xBA},         {plat::kVkOem3, 0, 0xC0},       {plat::kVkOem4, 0, 0xDB},
      {plat::kVkOem7, 0, 0xDE},         {plat::kVkOem102, 0, 0},        {plat::kVkShift, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gwKeyCodeOf(c.vk), c.code) << std::hex << c.vk;
    EXPECT_EQ(gwKeyCharRule(c.vk), c.ch) << std::hex << c.vk;
  }
}

TEST(GwKey, NormalisingFoldsRightSidesIntoLeftOnes) {
  // 0x480051 loses its extended bit 0x400000, and the right-Ctrl bit 0x80000 becomes the left one,
  // 0x40000; the 0x51 stays.
  EXPECT_EQ(gwKeyNormalize(0x480051), 0x40051u);  // right Ctrl+Q, extended
  EXPECT_EQ(gwKeyNormalize(0x20041), 0x10041u);
  // Both sides held, 0x300000, fold into the single left bit 0x100000; 0x1900 has no side bits and
  // comes back unchanged.
  EXPECT_EQ(gwKeyNormalize(0x300000), 0x100000u);
  EXPECT_EQ(gwKeyNormalize(0x1900), 0x1900u);
}

TEST(GwKey, ExtensionNamesMatchOnlyAsWholeWords) {
  // A name only counts as a whole entry: GL_WIN_swap_hint, a prefix of GL_WIN_swap_hint_more, must
  // not match, and an empty list matches nothing.
  const char* list = "GL_ARB_multitexture_x GL_EXT_abgr GL_ARB_multitexture GL_WIN_swap_hint_more";
  EXPECT_TRUE(gwGLHasExtension(list, "GL_ARB_multitexture"));
  EXPECT_TRUE(gwGLHasExtension(list, "GL_EXT_abgr"));
  EXPECT_FALSE(gwGLHasExtension(list, "GL_WIN_swap_hint"));
  EXPECT_FALSE(gwGLHasExtension(list, "GL_EXT"));
  EXPECT_FALSE(gwGLHasExtension("", "GL_EXT_abgr"));
}

// Keys pressed on a toolkit window, as its key-down callback sees them.
class GwKeys : public gwtest::NullToolkit {};

TEST_F(GwKeys, KeyWordsOfTypedKeys) {
  gwWindow* win = openWindow();
  ASSERT_NE(win, nullptr);
  std::vector<gwInputEvent> seen;
  gwtest::KeyLog::attach(win, &seen);
  plat::Window* top = win->hwnd;
  // Presses the scancode with the given text, then releases it; only the press reaches the
  // key-down log.
  auto tap = [&](int sc, const char* text = nullptr) {
    plat::null::key(top, sc, true, false, text);
    plat::null::key(top, sc, false);
  };
  plat::null::key(top, SDL_SCANCODE_LSHIFT, true);
  tap(SDL_SCANCODE_A, "A");
  plat::null::key(top, SDL_SCANCODE_LSHIFT, false);
  tap(SDL_SCANCODE_F5);
  tap(SDL_SCANCODE_DELETE);
  tap(SDL_SCANCODE_A, "a");
  // The two Caps Lock taps add no entry to the log.
  tap(SDL_SCANCODE_CAPSLOCK);
  tap(SDL_SCANCODE_CAPSLOCK);
  plat::null::key(top, SDL_SCANCODE_RCTRL, true);
  tap(SDL_SCANCODE_Q);
  plat::null::key(top, SDL_SCANCODE_RCTRL, false);
  // Events wait in a queue; draining delivers them before seen is read.
  gwtest::drain();
  struct Want {
    uint32_t key, ch;
  };
  // A key's code sits in the second byte, so F5's 0x05 shows as 0x500 and Delete's 0x18 as 0x1800
  // with the extended bit; Ctrl+Q gets Ctrl's 0x80000 and character 17, and only the right Ctrl
  // press carries the extended bit.
  const Want want[] = {{0x10000, 0},     {0x10041, 'A'}, {0x500, 0},  {0x401800, 127},
                       {0x41, 'a'},      {0x480000, 0},  {0x80051, 17}};
  ASSERT_EQ(seen.size(), std::size(want));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].key, want[i].key) << i;
    EXPECT_EQ(seen[i].ch, want[i].ch) << i;
  }
  // Every key is up again: the key-down record keeps nothing.
  EXPECT_EQ(gwKeyDown().key, 0u);
}

TEST_F(GwKeys, AHeldKeyCountsItsRepeatsAndReleasingShiftKeepsTheLetterOnly) {
  gwWindow* win = openWindow();
  ASSERT_NE(win, nullptr);
  std::vector<gwInputEvent> seen;
  gwtest::KeyLog::attach(win, &seen);
  plat::Window* top = win->hwnd;
  plat::null::key(top, SDL_SCANCODE_LSHIFT, true);
  plat::null::key(top, SDL_SCANCODE_B, true, false, "B");
  gwtest::drain();
  // This press is sent as a repeat, so the held key's last entry counts at least one repeat.
  plat::null::key(top, SDL_SCANCODE_B, true, true, "B");
  gwtest::drain();
  // Shift, the first B and its repeat.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back().key, 0x10042u);
  EXPECT_GE(seen.back().repeat, 1u);
  // Releasing Shift leaves the held-key record on B without the Shift bit, 0x42.
  plat::null::key(top, SDL_SCANCODE_LSHIFT, false);
  gwtest::drain();
  EXPECT_EQ(gwKeyDown().key, 0x42u);
  plat::null::key(top, SDL_SCANCODE_B, false);
  gwtest::drain();
  EXPECT_EQ(gwKeyDown().key, 0u);
  EXPECT_EQ(gwKeyDown().ch, 0u);
}

TEST_F(GwKeys, AReleasedModifierNamesTheSideThatWentUp) {
  gwWindow* win = openWindow();
  ASSERT_NE(win, nullptr);
  // The variable is static so the capture-free lambda can push to it; clearing it drops entries
  // from any earlier run.
  static std::vector<uint32_t> ups;
  ups.clear();
  win->onKeyUp = [](gwWindow*, const gwInputEvent* k) {
    ups.push_back(k->key);
    return 0;
  };
  plat::Window* top = win->hwnd;
  plat::null::key(top, SDL_SCANCODE_LSHIFT, true);
  plat::null::key(top, SDL_SCANCODE_RSHIFT, true);
  // The right Shift goes up while the left one is held, so its word has only the right bit,
  // 0x20000.
  plat::null::key(top, SDL_SCANCODE_RSHIFT, false);
  plat::null::key(top, SDL_SCANCODE_LSHIFT, false);
  // A plain key's release names its code, so F2's 0x02 shows as 0x200.
  plat::null::key(top, SDL_SCANCODE_F2, true);
  plat::null::key(top, SDL_SCANCODE_F2, false);
  gwtest::drain();
  // The pair's bits less those still held: with nothing held any more both sides count.
  EXPECT_EQ(ups, (std::vector<uint32_t>{0x20000, 0x30000, 0x200}));
}

}  // namespace
