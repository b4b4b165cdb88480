// An edit field whose text carries a file name between marks (util/name_marks.h), on the null
// back-end: the caret, the selection, deletion and the visible part move by the name's
// characters and keep its marks; what is typed or pasted into the name, or at its edge, goes in
// as UTF-8; a copy gives the desktop the name's UTF-8. A field that shows a name alone (the I/O
// pages' NAME: and PATH:) keeps the name's exact bytes through edits.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "gw/edit.h"
#include "gw/font.h"
#include "gw/input.h"
#include "gw/wgt.h"
#include "plat/clipboard.h"
#include "plat/msg.h"
#include "plat/null/null.h"
#include "support_gw.h"
#include "util/name_marks.h"

namespace {

constexpr uint32_t kEditKind = 6;

// "x Тé数.f": x, a blank, then the name "Тé数" (2, 2 and 3 bytes) between its marks, ".f".
// Characters end at 1, 3 (the blank and the opening mark), 5, 7, 11 (数 and the closing
// mark), 12 and 13.
const std::string kText = "x " + __nameMarked("\xD0\xA2\xC3\xA9\xE6\x95\xB0") + ".f";

class EditNames : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    win_ = openWindow();
    ASSERT_NE(win_, nullptr);
    win_->closeKey = 0;
  }
  // A field holding the text, active, with the caret and selection given.
  gWgt* active(const std::string& text, int caret, int selection) {
    gWgtDesc d = gwtest::desc(kEditKind, 120, -1, text.c_str());
    gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
    if (!w || gWgtEditPress(win_, w, 0) != 1) return nullptr;
    w->text.caret = caret;
    w->text.selection = selection;
    return w;
  }
  // A key by its virtual-key code with the modifiers held, held for `repeats` when given.
  void key(uint32_t vk, std::initializer_list<int> mods = {}, uint32_t repeats = 0) {
    gwtest::key(win_, vk, mods, repeats);
  }
  // A key with the text the desktop typed for it (UTF-8).
  void typed(const char* utf8) {
    plat::null::key(win_->hwnd, SDL_SCANCODE_A, true, false, utf8);
    plat::null::key(win_->hwnd, SDL_SCANCODE_A, false);
    gwtest::drain();
  }
  static std::string text(const gWgt* w) { return w->text.str ? w->text.str.c_str() : ""; }
  gwWindow* win_ = nullptr;
};

TEST_F(EditNames, CaretKeysStepOverANamesCharactersWhole) {
  struct Case {
    int caret, selection;
    uint32_t vk;
    int mod;
    uint32_t repeats;
    int wantCaret, wantSelection;
  };
  const Case cases[] = {
      {1, 0, plat::kVkRight, 0, 0, 3, 0},                     // the blank, the mark with it
      {3, 0, plat::kVkRight, 0, 0, 5, 0},                     // Т: two bytes
      {3, 0, plat::kVkRight, 0, 2, 11, 0},                    // held: Т, é, 数
      {7, 0, plat::kVkRight, 0, 0, 11, 0},                    // 数 and the closing mark
      {11, 0, plat::kVkLeft, 0, 0, 7, 0},
      {5, 0, plat::kVkLeft, 0, 1, 1, 0},                      // held: Т, the blank
      {5, 0, plat::kVkRight, SDL_SCANCODE_LSHIFT, 0, 5, 2},   // é selected
      {11, 0, plat::kVkLeft, SDL_SCANCODE_LSHIFT, 2, 11, -8},  // 数, é, Т
      {11, 0, plat::kVkLeft, SDL_SCANCODE_LCTRL, 0, 3, 0},    // the word's start, past the mark
      {1, 0, plat::kVkRight, SDL_SCANCODE_LCTRL, 0, 3, 0},    // a word of blanks, then the mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.caret) + " key " + std::to_string(c.vk) + " mod " +
                 std::to_string(c.mod) + " repeats " + std::to_string(c.repeats));
    gWgt* w = active(kText, c.caret, c.selection);
    ASSERT_NE(w, nullptr);
    if (c.mod)
      key(c.vk, {c.mod}, c.repeats);
    else
      key(c.vk, {}, c.repeats);
    EXPECT_EQ(w->text.caret, c.wantCaret);
    EXPECT_EQ(w->text.selection, c.wantSelection);
    EXPECT_EQ(text(w), kText);
    gWgtUnlink(w, 1);
  }
}

// A name's characters go whole and its marks stay: what is left of the name, and the text after
// it, read as before.
TEST_F(EditNames, DeletingTakesWholeCharactersAndLeavesTheMarks) {
  struct Case {
    int caret, selection;
    uint32_t vk;
    uint32_t repeats;
    std::string want;
    int wantCaret;
  };
  const Case cases[] = {
      {11, 0, plat::kVkBack, 0, "x " + __nameMarked("\xD0\xA2\xC3\xA9") + ".f", 8},
      {11, 0, plat::kVkBack, 1, "x " + __nameMarked("\xD0\xA2") + ".f", 6},
      {5, 0, plat::kVkBack, 0, "x " + __nameMarked("\xC3\xA9\xE6\x95\xB0") + ".f", 3},  // Т, both bytes
      {3, 0, plat::kVkDelete, 0, "x " + __nameMarked("\xC3\xA9\xE6\x95\xB0") + ".f", 3},
      {5, 0, plat::kVkDelete, 1, "x " + __nameMarked("\xD0\xA2") + ".f", 6},
      {3, 8, plat::kVkDelete, 0, "x " + __nameMarked("") + ".f", 4},  // the name's characters, all
      {12, -11, plat::kVkBack, 0, "x" + __nameMarked("") + "f", 3},     // across the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.caret) + " selection " + std::to_string(c.selection) + " key " +
                 std::to_string(c.vk) + " repeats " + std::to_string(c.repeats));
    gWgt* w = active(kText, c.caret, c.selection);
    ASSERT_NE(w, nullptr);
    key(c.vk, {}, c.repeats);
    EXPECT_EQ(text(w), c.want);
    EXPECT_EQ(w->text.caret, c.wantCaret);
    EXPECT_EQ(w->text.selection, 0);
    gWgtUnlink(w, 1);
  }
}

// Typed text is Windows-1251 to the toolkit: inside a name, or at its edge, it goes in as UTF-8,
// so that it shows as typed; elsewhere as it is. A paste into a name takes the desktop's UTF-8
// as it is, characters the code page lacks too.
TEST_F(EditNames, TypingAndPastingIntoANameGiveItsUtf8) {
  struct Case {
    int caret;
    const char* typed;  // by the desktop, UTF-8; null: the clipboard's text pasted
    std::string want;
    int wantCaret;
  };
  ASSERT_TRUE(plat::clipboardSetUtf8("\xD0\x96\xC3\xA9"));  // "Жé"
  const Case cases[] = {
      {5, "\xD0\x96", "x " + __nameMarked("\xD0\xA2\xD0\x96\xC3\xA9\xE6\x95\xB0") + ".f", 7},
      {3, "q", "x " + __nameMarked("q\xD0\xA2\xC3\xA9\xE6\x95\xB0") + ".f", 4},
      {11, "\xD0\x96", "x " + __nameMarked("\xD0\xA2\xC3\xA9\xE6\x95\xB0\xD0\x96") + ".f", 13},  // at its end
      {1, "\xD0\x96", "x\xC6 " + __nameMarked("\xD0\xA2\xC3\xA9\xE6\x95\xB0") + ".f", 2},
      {7, nullptr, "x " + __nameMarked("\xD0\xA2\xC3\xA9\xD0\x96\xC3\xA9\xE6\x95\xB0") + ".f", 11},
      {12, nullptr, "x " + __nameMarked("\xD0\xA2\xC3\xA9\xE6\x95\xB0") + ".\xC6?f", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.caret) + (c.typed ? " typed" : " pasted"));
    gWgt* w = active(kText, c.caret, 0);
    ASSERT_NE(w, nullptr);
    if (c.typed)
      typed(c.typed);
    else
      key('V', {SDL_SCANCODE_LCTRL});
    EXPECT_EQ(text(w), c.want);
    EXPECT_EQ(w->text.caret, c.wantCaret);
    gWgtUnlink(w, 1);
  }
}

// The pages' case: the field's whole text is a name. What the field holds after the edits and
// the Enter that ends them, and what a copy gives the desktop, are the edited name's exact bytes;
// typed at either end, or into a field emptied of the name, text stays in the name.
TEST_F(EditNames, AFieldShowingANameKeepsItsExactBytes) {
  const std::string name = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82_donn\xC3\xA9" "es.fits";  // "Тест_données.fits"
  struct Step {
    uint32_t vk;            // a key, or 0 for the text typed
    const char* typed;
    int caret;              // where the caret stands after it
  };
  struct Case {
    std::vector<Step> steps;
    std::string want;
  };
  const Case cases[] = {
      // Four characters on: after "Тест", 1 + 8 bytes in; Backspace takes т, both its bytes.
      {{{plat::kVkHome, nullptr, 0}, {plat::kVkRight, nullptr, 3}, {plat::kVkRight, nullptr, 5},
        {plat::kVkRight, nullptr, 7}, {plat::kVkRight, nullptr, 9}, {plat::kVkBack, nullptr, 7}},
       "\xD0\xA2\xD0\xB5\xD1\x81_donn\xC3\xA9" "es.fits"},
      // At both ends, and from the end back over é.
      {{{plat::kVkEnd, nullptr, 24}, {0, "2", 25}, {plat::kVkHome, nullptr, 0}, {0, "\xD0\x96", 3}},
       "\xD0\x96" + name + "2"},
      {{{plat::kVkEnd, nullptr, 24}, {plat::kVkLeft, nullptr, 22}, {plat::kVkLeft, nullptr, 21},
        {plat::kVkLeft, nullptr, 20}, {plat::kVkLeft, nullptr, 19}, {plat::kVkLeft, nullptr, 18},
        {plat::kVkLeft, nullptr, 17}, {plat::kVkLeft, nullptr, 16}, {plat::kVkLeft, nullptr, 14},
        {plat::kVkDelete, nullptr, 14}},
       "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82_donnes.fits"},
      // Emptied, the marks stay: what is typed next is a name again.
      {{{'A', nullptr, 0}, {plat::kVkDelete, nullptr, 0}, {0, "\xD0\x96", 4}}, "\xD0\x96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    gWgt* w = active(__nameMarked(name), 0, 0);
    ASSERT_NE(w, nullptr);
    for (const Step& s : c.steps) {
      if (s.typed)
        typed(s.typed);
      else if (s.vk == 'A')
        key('A', {SDL_SCANCODE_LCTRL});
      else
        key(s.vk);
      EXPECT_EQ(w->text.caret, s.caret) << "after key " << s.vk;
    }
    ASSERT_TRUE(plat::clipboardSetUtf8("keep"));
    key('C', {SDL_SCANCODE_LCTRL});
    std::string clip;
    ASSERT_TRUE(plat::clipboardGetUtf8(&clip));
    EXPECT_EQ(clip, c.want);
    key(plat::kVkReturn);
    EXPECT_EQ(text(w), __nameMarked(c.want));
    gWgtUnlink(w, 1);
  }
}

// The desktop gets the name's own UTF-8, not its bytes read as Windows-1251; a part of a name
// too, and the program's own bytes beside it in the code page.
TEST_F(EditNames, ACopyGivesTheNamesUtf8) {
  struct Case {
    int caret, selection;
    const char* want;
  };
  const Case cases[] = {
      {0, 0, "x \xD0\xA2\xC3\xA9\xE6\x95\xB0.f"},  // nothing selected: the whole text
      {5, 6, "\xC3\xA9\xE6\x95\xB0"},
      {12, -7, "\xC3\xA9\xE6\x95\xB0."},
      {0, 5, "x \xD0\xA2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("caret " + std::to_string(c.caret) + " selection " + std::to_string(c.selection));
    ASSERT_TRUE(plat::clipboardSetUtf8("keep"));
    gWgt* w = active(kText, c.caret, c.selection);
    ASSERT_NE(w, nullptr);
    key('C', {SDL_SCANCODE_LCTRL});
    std::string clip;
    ASSERT_TRUE(plat::clipboardGetUtf8(&clip));
    EXPECT_EQ(clip, c.want);
    EXPECT_EQ(text(w), kText);
    gWgtUnlink(w, 1);
  }
  // A word is selected by its characters.
  gWgt* w = active(kText, 5, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(gWgtEditSelectWord(w), 1);
  EXPECT_EQ(w->text.caret, 3);
  EXPECT_EQ(w->text.selection, 8);
}

// A field narrower than its text: whatever the caret does, the visible part starts and ends
// where characters do, and the caret stands at one.
TEST_F(EditNames, TheVisiblePartStartsAndEndsAtCharacters) {
  gwFont font{};
  font.built = 1;
  font.maxAdvance = 6.0f;
  font.ascent = 8.0f;
  font.descent = 2.0f;
  for (gwCharMetrics& m : font.chars) m.advance = 6.0f;
  const std::set<int> ends{0, 1, 3, 5, 7, 11, 12, 13};
  gWgt* w = active(kText, 0, 0);
  ASSERT_NE(w, nullptr);
  gwFont* own = w->font;
  w->font = &font;
  w->w = w->text.offX + 13.0f;  // a text area of two characters
  gWgtEditGeometry(w, 0.0f);
  for (uint32_t vk : {plat::kVkEnd, plat::kVkLeft, plat::kVkLeft, plat::kVkLeft, plat::kVkHome, plat::kVkRight,
                      plat::kVkRight, plat::kVkRight, plat::kVkRight, plat::kVkLeft}) {
    key(vk);
    SCOPED_TRACE("key " + std::to_string(vk) + " caret " + std::to_string(w->text.caret) + " first " +
                 std::to_string(w->text.first) + " count " + std::to_string(w->text.count));
    EXPECT_EQ(ends.count(w->text.caret), 1u);
    EXPECT_EQ(ends.count(w->text.first), 1u);
    EXPECT_EQ(ends.count(w->text.first + w->text.count), 1u);
    EXPECT_LE(w->text.first, w->text.caret);
    EXPECT_LE(w->text.caret, w->text.first + w->text.count);
    EXPECT_LE(__gWgtEditChars(w, w->text.first, w->text.first + w->text.count), 2);
  }
  w->font = own;
}

}  // namespace
