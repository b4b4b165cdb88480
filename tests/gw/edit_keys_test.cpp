// Keys routed through an active edit field and past it, on the null back-end: what a field keeps
// and what goes on to the window, deleting with and without a selection, held keys and the caret
// keys.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "plat/clipboard.h"
#include "plat/msg.h"
#include "plat/null/null.h"
#include "support_gw.h"

namespace {

constexpr uint32_t kEditKind = 6;

std::vector<uint32_t> gSeen;  // key words the window's callback or a shortcut function got
int gEnters = 0;

int seen(gwWindow*, const gwInputEvent* k) {
  gSeen.push_back(k->key);
  return 1;
}

uint32_t codeOf(uint32_t key) { return (key & kGwKeyCodeMask) >> 8; }

class EditKeys : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    win_ = openWindow();
    ASSERT_NE(win_, nullptr);
    win_->closeKey = 0;  // Escape must reach the field
    gSeen.clear();
    gEnters = 0;
  }
  gWgt* field(const char* text) {
    gWgtDesc d = gwtest::desc(kEditKind, 120, -1, text);
    gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
    if (w) gWgtSetCallback2(w, [](gWgt*, void*) { return ++gEnters; }, nullptr);
    return w;
  }
  // A field holding the text, active, with the caret and selection given.
  gWgt* active(const char* text, int caret, int selection) {
    gWgt* w = field(text);
    if (!w || gWgtEditPress(win_, w, 0) != 1) return nullptr;
    w->text.caret = caret;
    w->text.selection = selection;
    return w;
  }
  // A key as the window procedure gets it, with the modifiers held; a held key arrives with
  // its repeat count.
  void key(uint32_t vk, std::initializer_list<int> mods = {}, uint32_t repeats = 0) {
    gwtest::key(win_, vk, mods, repeats);
  }
  static std::string text(const gWgt* w) { return w->text.str ? w->text.str.c_str() : ""; }
  gwWindow* win_ = nullptr;
};

// A typed character stays in the field, Up and Down are swallowed, Insert alone and Escape go on
// to the window; Escape ends the editing without the Enter callback.
TEST_F(EditKeys, AFieldKeepsWhatItTypesAndPassesEscapeAndInsertOn) {
  win_->onKeyDown = seen;
  gWgt* w = active("ab", 2, 0);
  ASSERT_NE(w, nullptr);
  key('C');
  EXPECT_EQ(text(w), "abc");
  key(plat::kVkUp);
  key(plat::kVkDown);
  key(plat::kVkNext);
  EXPECT_TRUE(gSeen.empty()) << "nothing reached the window";
  EXPECT_EQ(gwInput().activeEdit, w);
  key(plat::kVkInsert);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(codeOf(gSeen[0]), uint32_t(kGwKeyInsert));
  EXPECT_EQ(gwInput().activeEdit, w);
  key(plat::kVkEscape);
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(codeOf(gSeen[1]), uint32_t(kGwKeyEscape));
  EXPECT_EQ(gwInput().activeEdit, nullptr);
  EXPECT_EQ(w->edit->editing, 0);
  EXPECT_EQ(gEnters, 0);

}

TEST_F(EditKeys, DeletingWithAndWithoutASelection) {
  struct Case {
    const char* text;
    int caret, selection;
    uint32_t vk;
    int mod;  // the modifier's scancode, 0: none
    uint32_t repeats;
    const char* want;
    int wantCaret;
    const char* clipboard;  // what the clipboard holds afterwards
  };
  const Case cases[] = {
      {"hello", 1, 3, plat::kVkDelete, SDL_SCANCODE_LSHIFT, 0, "ho", 1, "ell"},  // Shift+Delete cuts
      {"hello", 1, 3, plat::kVkDelete, 0, 0, "ho", 1, "keep"},
      {"abcdefg", 1, 0, plat::kVkDelete, 0, 3, "afg", 1, "keep"},  // held: four after the caret
      {"abcdefg", 5, 0, plat::kVkDelete, 0, 3, "abcde", 5, "keep"},
      {"abcdef", 3, 0, 'X', SDL_SCANCODE_LCTRL, 0, "abdef", 2, "keep"},  // as Backspace
      {"abcdef", 1, 2, 'X', SDL_SCANCODE_LCTRL, 2, "adef", 1, "bc"},     // a cut ends there
      {"abcdef", 3, 0, plat::kVkBack, 0, 2, "def", 0, "keep"},
      {"abcdef", 0, 0, plat::kVkBack, 0, 0, "abcdef", 0, "keep"},
      {"abcdef", 1, 2, plat::kVkBack, 0, 1, "def", 0, "keep"},  // the selection, then one more
      {"abcdef", 2, 0, plat::kVkBack, SDL_SCANCODE_LCTRL, 0, "abdef", 2, "keep"},  // Ctrl+Backspace deletes after
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.vk) + " repeats " + std::to_string(c.repeats));
    ASSERT_TRUE(plat::clipboardSetUtf8("keep"));
    gWgt* w = active(c.text, c.caret, c.selection);
    ASSERT_NE(w, nullptr);
    if (c.mod)
      key(c.vk, {c.mod}, c.repeats);
    else
      key(c.vk, {}, c.repeats);
    EXPECT_EQ(text(w), c.want);
    EXPECT_EQ(w->text.caret, c.wantCaret);
    EXPECT_EQ(w->text.selection, 0);
    std::string clip;
    ASSERT_TRUE(plat::clipboardGetUtf8(&clip));
    EXPECT_EQ(clip, c.clipboard);
    gWgtUnlink(w, 1);
  }
}

// A held Backspace that deletes the selection and then finds nothing more still says something
// was deleted, so the field is redrawn.
TEST_F(EditKeys, AHeldDeleteThatTookTheSelectionSaysSomethingWasDeleted) {
  gWgt* w = active("abcdef", 2, -2);
  ASSERT_NE(w, nullptr);
  gwKeyDown().ch = 8;  // Backspace
  gwKeyDown().repeat = 1;
  EXPECT_EQ(gWgtEditCharKey(win_, w), 1);
  EXPECT_EQ(text(w), "cdef");
  gwKeyDown().repeat = 0;
  gWgtUnlink(w, 1);
}

// Select-all and select-word say whether the field must be redrawn: select-all in an editable
// field only when there was text; select-word, and both in a read-only field, always.
TEST_F(EditKeys, SelectingKeysAskForARedrawAlsoInAnEmptyFieldExceptSelectAll) {
  struct Case {
    bool readOnly;
    uint32_t ch;  // Ctrl+A 1, Ctrl+W 23
    const char* text;
    int want;
  };
  const Case cases[] = {
      {false, 1, "", 0},  {false, 1, "ab cd", 1}, {false, 23, "", 1}, {false, 23, "ab cd", 1},
      {true, 1, "", 1},   {true, 1, "ab cd", 1},  {true, 23, "", 1},  {true, 23, "ab cd", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.readOnly ? "read-only" : "editable") + " char " + std::to_string(c.ch) + " text '" +
                 c.text + "'");
    gWgt* w = active(c.text, 0, 0);
    ASSERT_NE(w, nullptr);
    if (c.readOnly) w->text.align |= kGwAlignReadOnly;
    gwKeyDown().ch = c.ch;
    gwKeyDown().repeat = 0;
    EXPECT_EQ(c.readOnly ? gWgtEditKeyReadOnly(win_, w) : gWgtEditCharKey(win_, w), c.want);
    EXPECT_EQ(text(w), c.text);
    gWgtUnlink(w, 1);
  }
  gwKeyDown().ch = 0;
}

TEST_F(EditKeys, CaretKeysMoveByTheRepeatCountOrAWordAndShiftExtends) {
  struct Case {
    int caret, selection;
    uint32_t vk;
    int mod;
    uint32_t repeats;
    int wantCaret, wantSelection;
  };
  // "ab cd.ef"
  const Case cases[] = {
      {0, 0, plat::kVkRight, 0, 0, 1, 0},
      {0, 0, plat::kVkRight, 0, 2, 3, 0},  // held: repeat count + 1
      {6, 0, plat::kVkRight, 0, 5, 8, 0},  // not past the end
      {0, 0, plat::kVkRight, SDL_SCANCODE_LCTRL, 0, 3, 0},  // a word and the blank after it
      {1, 0, plat::kVkRight, SDL_SCANCODE_LSHIFT, 1, 1, 2},
      {1, 2, plat::kVkRight, 0, 0, 4, 0},  // from the selection's moving end
      {8, 0, plat::kVkLeft, 0, 3, 4, 0},
      {4, 0, plat::kVkLeft, SDL_SCANCODE_LSHIFT, 0, 4, -1},
      {5, 0, plat::kVkHome, 0, 0, 0, 0},
      {2, 0, plat::kVkEnd, 0, 0, 8, 0},
      {3, 2, plat::kVkUp, 0, 0, 3, 2},  // swallowed, nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.caret) + " key " + std::to_string(c.vk) + " mod " +
                 std::to_string(c.mod) + " repeats " + std::to_string(c.repeats));
    gWgt* w = active("ab cd.ef", c.caret, c.selection);
    ASSERT_NE(w, nullptr);
    if (c.mod)
      key(c.vk, {c.mod}, c.repeats);
    else
      key(c.vk, {}, c.repeats);
    EXPECT_EQ(w->text.caret, c.wantCaret);
    EXPECT_EQ(w->text.selection, c.wantSelection);
    EXPECT_EQ(text(w), "ab cd.ef");
    gWgtUnlink(w, 1);
  }
}

}  // namespace
