// Widgets on the null back-end (windows without GL or fonts): descriptors that make nothing,
// placement offsets, sizes from classes, a chain of three classes, callbacks, normalising,
// queued redraws, linking, class lookup, the guarded first draw, colours, the collapse toggle,
// default style bits and shortcuts; text layout over a font of chosen metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <utility>

#include "gw/layout.h"
#include "gw/text.h"
#include "gw/wclass.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "support_gw.h"
#include "support_log.h"

namespace {

void paintNothing(gWgt*) {}
void paintOther(gWgt*) {}
void paintThird(gWgt*) {}
void paintThrows(gWgt*) { throw std::runtime_error("painter"); }

int gCalls = 0;
int countCall(gWgt*, void*) { return ++gCalls; }
int otherCall(gWgt*, void*) { return 0; }

using gwtest::desc;

// Three classes linked into one chain, each with its own painter; the other fields the defaults.
constexpr gwClass chainRow(uint32_t kind, gWgtPaintFn paint, const gwClass* linked) {
  return gwClass{.kind = kind, .colorFallback = 0x04101010, .painter = paint, .linked = linked};
}
extern const gwClass kChain[4];
constexpr gwClass kChain[4] = {chainRow(0x70, paintNothing, &kChain[1]), chainRow(0x71, paintOther, &kChain[2]),
                               chainRow(0x72, paintThird, nullptr), gwClass{}};
constexpr gwClassScheme kChainScheme{&kGwDefaultScheme, gwWindowClearPaint, gwCaretPaint};
constexpr gwClassSet kChainSet{kGwClassSetVersion, "Default", 2, &kChainScheme, kChain};

class Widgets : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    win_ = openWindow();
    ASSERT_NE(win_, nullptr);
    gCalls = 0;
  }
  void TearDown() override {
    gwClassSetUnregister(&kChainSet);
    NullToolkit::TearDown();
  }
  gWgt* add(gWgtDesc d, gWgt* prev = nullptr, uint32_t flags = 0) { return gWgtAdd(win_, prev, &d, flags); }
  int listed() const {
    int n = 0;
    for (ListNode* node = win_->redrawList.first; node; node = node->next) n += node->data != nullptr;
    return n;
  }
  gwWindow* win_ = nullptr;
};

TEST_F(Widgets, DescriptorsThatMakeNothing) {
  gWgtDesc bad = desc(kGwKindTextButtonWide);
  bad.version = 2;
  EXPECT_EQ(add(bad), nullptr);
  EXPECT_EQ(add(desc(0)), nullptr);      // kind 0 needs a paint function
  EXPECT_EQ(add(desc(600)), nullptr);    // so do custom kinds
  EXPECT_EQ(add(desc(0x55)), nullptr);   // a kind no class has
  EXPECT_EQ(win_->widgets.first, nullptr);
  gWgtDesc custom = desc(0);
  custom.paint = paintNothing;
  EXPECT_NE(add(custom), nullptr);
  EXPECT_NE(gWgtAdd(nullptr, nullptr, &custom, 0), nullptr) << "window 0: the current window";
}

TEST_F(Widgets, OffsetsAreFlooredInAFreeGroupAndIgnoredInADirectedOne) {
  gwGrpFlagsSet(win_, 0);
  gWgtDesc d = desc(kGwKindTextButtonWide, 20, 10);
  d.x = 7.9f;
  d.y = 3.2f;
  gWgt* w = add(d);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->x, 7);
  EXPECT_EQ(w->y, 3);
  EXPECT_EQ(w->savedX, 7);

  gwGrp* g = gwGrpNew(win_, 0);
  ASSERT_NE(g, nullptr);
  gwGrpFlagsSet(win_, 1 | 16);
  g->x = 40;
  g->y = 50;
  gWgt* a = add(d);
  gWgt* b = add(d);
  EXPECT_EQ(a->x, 40);
  EXPECT_EQ(a->y, 50);
  EXPECT_EQ(b->x, 40 + a->outerW + 2);
  EXPECT_EQ(b->row, a->row);
  // A new row below when the widget asks for one.
  gWgt* c = add(d, nullptr, kGwAddNewRow);
  EXPECT_EQ(c->x, 40);
  EXPECT_EQ(c->y, 50 + a->outerH + 2);
  int32_t ew = 0, eh = 0;
  EXPECT_EQ(gwLayoutExtent(win_, &ew, &eh), 1);
  EXPECT_EQ(ew, int32_t(40 + 2 * a->outerW + 2));
  EXPECT_EQ(eh, int32_t(50 + 2 * a->outerH + 2));
}

TEST_F(Widgets, SizesComeFromTheClassOrAFifteenPixelSquare) {
  gWgtDesc custom = desc(600);
  custom.paint = paintNothing;
  gWgt* c = add(custom);
  EXPECT_EQ(c->w, 15);
  EXPECT_EQ(c->h, 15);
  EXPECT_EQ(c->outerW, 15);
  gWgt* b = add(desc(kGwKindTextButtonWide));  // 56 x 14 with frame bits on both sides
  EXPECT_EQ(b->w, 56);
  EXPECT_EQ(b->h, 14);
  EXPECT_EQ(b->outerW, 58);
  EXPECT_EQ(b->outerH, 16);
  EXPECT_EQ(b->style & kGwStyleFrameMask, kGwStyleFrameMask);
  EXPECT_EQ(b->paint, gwTextButtonPaint);
  gWgt* own = add(desc(kGwKindTextButtonWide, 30, 13));
  EXPECT_EQ(own->w, 30);
  EXPECT_EQ(own->h, 13);
  // A class that takes a size from the text has no text and no font here: one pixel.
  gWgt* label = add(desc(kGwKindLabel, -1, 13));
  EXPECT_EQ(label->h, 13);
  EXPECT_EQ(label->w, 1);
}

TEST_F(Widgets, AThreeClassChainMakesThreeWidgetsAndOnlyTheFirstHasTheText) {
  ASSERT_EQ(gwClassSetUse(&kChainSet), 0) << "an unregistered set is refused";
  ASSERT_EQ(gwClassSetRegister(&kChainSet), 1);
  ASSERT_EQ(gwClassSetUse(&kChainSet), 1);
  gWgt* first = add(desc(0x70, 20, 10, "chain"));
  ASSERT_NE(first, nullptr);
  gWgt* second = first->chainNext;
  ASSERT_NE(second, nullptr);
  gWgt* third = second->chainNext;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->chainNext, nullptr);
  EXPECT_STREQ(first->text.str.c_str(), "chain");
  EXPECT_EQ(second->text.str, nullptr);
  EXPECT_EQ(third->text.str, nullptr);
  EXPECT_EQ(first->paint, paintNothing);
  EXPECT_EQ(second->paint, paintOther);
  EXPECT_EQ(third->paint, paintThird);
  EXPECT_EQ(second->kind, 0x71u);
  // The head names its last member, members their head; only the head is in the window's list.
  EXPECT_EQ(first->chainLink, third);
  EXPECT_EQ(third->chainLink, first);
  EXPECT_EQ(gWgtChainHead(third), first);
  EXPECT_EQ(win_->widgets.first, &first->link);
  EXPECT_EQ(win_->widgets.last, &first->link);
  EXPECT_EQ(gWgtValid(third), third);
  EXPECT_NE(first->id, third->id);
  EXPECT_EQ(first->color, 0x04101010u);  // the class's fallback for a default colour
  // The widget made last is the chain's first: the callback goes there.
  gWgtSetCallback(nullptr, countCall, nullptr);
  EXPECT_EQ(first->command, countCall);
  EXPECT_EQ(third->command, nullptr);
  // Cutting the chain at the second member frees both members.
  gWgtUnlink(second, 0);
  EXPECT_EQ(first->chainNext, nullptr);
  EXPECT_EQ(first->chainLink, first);
  EXPECT_EQ(gWgtValid(second), nullptr);
  // Classes missing from the set in use come from the built-in table.
  EXPECT_EQ(gwClassLookup(kGwKindTextButtonWide)->painter, gwTextButtonPaint);
  EXPECT_EQ(gwClassFind(kChain, 0), nullptr);
  const gwClass stray[] = {chainRow(0x70, paintNothing, nullptr), gwClass{}};
  EXPECT_EQ(gwClassFind(stray, 0x70), nullptr) << "a table of no known set is not read";
}

TEST_F(Widgets, CallbacksKeepTheFirstOneSet) {
  gWgt* w = add(desc(kGwKindTextButtonWide, 20, 10));
  EXPECT_EQ(w->interactive, 0);
  gWgtSetCallback(w, kGwCallbackNever, &gCalls);
  EXPECT_EQ(w->command, nullptr) << "installed but never called counts as none";
  EXPECT_EQ(w->interactive, 0);
  gWgtSetCallback(w, countCall, &gCalls);
  gWgtSetCallback(w, otherCall, nullptr);
  EXPECT_EQ(w->command, countCall);
  EXPECT_EQ(w->user, &gCalls);
  EXPECT_EQ(w->interactive, 1);
  gWgtSetCallback2(w, otherCall, nullptr);
  EXPECT_EQ(w->enter, otherCall);
  gWgtMouseCallbackSet(w, [](gWgt*, const int32_t*) {});
  EXPECT_EQ(w->flags & 0x200u, 0x200u);
  gWgtMouseCallbackSet(w, nullptr);
  EXPECT_EQ(w->flags & 0x200u, 0u);
  // Descriptors name "none" the same way.
  gWgtDesc d = desc(kGwKindTextButtonWide, 20, 10);
  d.command = kGwCallbackNever;
  EXPECT_EQ(add(d)->command, nullptr);
}

TEST(WidgetWords, SelectorsAndAlignFlagsNormalise) {
  struct Case {
    uint32_t in, out;
  };
  const Case selectors[] = {
      {0x1000, 0},            {0xFC000, 0x24000},   {0x18000, 0x28000}, {0x80000, 0x84000},
      {0x90000, 0x90000},     {0x3000000, 0x1000000}, {0x2000000, 0x2000000}, {0x74F02800, 0x74F02800},
      {0x8000000, 0},
  };
  for (const Case& c : selectors) EXPECT_EQ(gwSelectorNormalize(c.in), c.out) << std::hex << c.in;
  // Centring (0x8000, 0x40000) stays beside the first member of its group; other second members go.
  const Case aligns[] = {{0xD, 0x1},
                         {0x3, 0x3},
                         {0x803, 0x801},
                         {0x6, 0x4},
                         {0xC, 0x4},
                         {0x18000, 0x8000},
                         {0xC000, 0xC000},
                         {0x14000, 0x4000},
                         {0x1C000, 0xC000},
                         {0x60000, 0x60000},
                         {0xA0000, 0x20000},
                         {0xC0000, 0x40000},
                         {0xE0000, 0x60000},
                         {0x300, 0x100},
                         {0x481C3, 0x481C3},
                         {0x3800, 0x800},
                         {0x4000000, 0x4000000},
                         {0xF0000000, 0}};
  for (const Case& c : aligns) EXPECT_EQ(gwAlignNormalize(c.in), c.out) << std::hex << c.in;
}

TEST_F(Widgets, StateChangesQueueRedraws) {
  gWgt* a = add(desc(kGwKindTextButtonWide, 20, 10));
  gWgt* b = add(desc(kGwKindTextButtonWide, 20, 10));
  ASSERT_EQ(win_->state & kGwStateNew, 0u);
  gWgtSetState(a, kGwStateRedraw);
  gWgtSetState(a, kGwStateRedraw);
  EXPECT_EQ(win_->repaint, kGwRedrawListed);
  EXPECT_EQ(listed(), 1);
  gWgtEnable(b);  // already active: nothing
  EXPECT_EQ(listed(), 1);
  gWgtDisable(b);
  EXPECT_EQ(listed(), 2);
  EXPECT_EQ(b->active, 0);
  // Hiding cannot be drawn alone: the whole window, once; later changes add nothing.
  gWgtSetState(a, kGwStateHide);
  gWgtSetState(a, kGwStateHide);
  EXPECT_EQ(win_->repaint, kGwRedrawWhole);
  EXPECT_EQ(a->visible, 0);
  const int before = listed();
  gWgtSetState(b, kGwStateRedraw);
  EXPECT_EQ(listed(), before);
  gWgtSetState(a, kGwStateShow);
  EXPECT_EQ(a->visible, 1);
  EXPECT_EQ(win_->repaint, kGwRedrawWhole);
  gWgtSetState(a, 9);  // not a code
  gwWindowRedrawAll(win_);

  // A window not shown yet: nothing is drawn and nothing waits.
  gwWindow* hidden = gwWindowCreate(0, 0, 50, 50, nullptr, nullptr, kGwStyleCaption);
  ASSERT_NE(hidden, nullptr);
  gWgtDesc d = desc(kGwKindTextButtonWide, 20, 10);
  gWgt* h = gWgtAdd(hidden, nullptr, &d, 0);
  gWgtSetState(h, kGwStateHide);
  gWgtSetState(h, kGwStateShow);
  EXPECT_EQ(hidden->repaint, kGwRedrawNone);
  EXPECT_TRUE(!hidden->redrawList.first || !hidden->redrawList.first->data);
}

TEST_F(Widgets, InsertRemoveAndUnlink) {
  gWgt* a = add(desc(kGwKindTextButtonWide, 20, 10));
  gWgt* b = add(desc(kGwKindTextButtonWide, 20, 10));
  gWgt* member = add(desc(kGwKindTextButtonWide, 20, 10), a);
  ASSERT_EQ(member->chainPrev, a);
  EXPECT_EQ(gWgtInsert(a, member, 0), 0);
  EXPECT_EQ(gWgtInsert(a, b, 0), 0) << "already linked";
  gWgtRemove(b);
  EXPECT_EQ(gWgtValid(b), nullptr);
  EXPECT_EQ(gWgtIsLinked(b), 0);
  EXPECT_EQ(gWgtInsert(a, b, kGwAddBefore), 1);
  EXPECT_EQ(win_->widgets.first, &b->link);
  EXPECT_EQ(gWgtIsLinked(nullptr), -1);
  gWgtUnlink(a, 1);  // with its member
  EXPECT_EQ(win_->widgets.first, &b->link);
  EXPECT_EQ(win_->widgets.last, &b->link);
  EXPECT_EQ(gWgtValid(a), nullptr);
  EXPECT_EQ(gWgtValid(member), nullptr);
  gWgt* c = add(desc(kGwKindTextButtonWide, 20, 10));
  gWgtUnlinkRange(b, c);
  EXPECT_EQ(win_->widgets.first, nullptr);
}

TEST_F(Widgets, MovesCarryTheChainAndTheEditStateAndANullTextEndsAFieldsSelection) {
  gWgt* head = add(desc(kGwKindTextButtonWide, 20, 10));
  gWgt* member = add(desc(kGwKindTextButtonWide, 20, 10), head);
  gWgt* field = add(desc(kGwKindEdit, 60, -1, "abc"));
  ASSERT_TRUE(head && member && field && field->edit);
  const float hx = head->x, hy = head->y, mx = member->x, my = member->y;
  gWgtMoveTo(head, 100, 50);
  EXPECT_EQ(head->x, 100);
  EXPECT_EQ(head->savedY, 50);
  EXPECT_EQ(member->x, mx + 100 - hx);
  EXPECT_EQ(member->y, my + 50 - hy);
  const float fx = field->x, ex = field->edit->x;
  gWgtMoveTo(nullptr, fx + 10, field->y);  // the widget made last
  EXPECT_EQ(field->x, fx + 10);
  EXPECT_EQ(field->edit->x, ex + 10);
  // A shift from a member moves it and those after it, not its head.
  gWgtChainShift(member, 5);
  EXPECT_EQ(head->y, 50);
  EXPECT_EQ(member->y, my + 50 - hy + 5);
  EXPECT_EQ(member->savedY, member->y);

  field->text.caret = 1;
  field->text.selection = 2;
  gWgtSetText(field, static_cast<const char*>(nullptr));
  EXPECT_EQ(field->text.str, nullptr);
  EXPECT_EQ(field->text.selection, 0);
  EXPECT_EQ(field->text.caret, 0);
}

TEST_F(Widgets, APainterThatThrowsGivesWayToTheDefaultFamilysPainter) {
  gWgtDesc d = desc(kGwKindLabel, 40, 13, "label");
  d.paint = paintThrows;
  gWgt* label = add(d);
  ASSERT_EQ(label->draw, gWgtDrawFirst);
  label->draw(label);
  EXPECT_EQ(label->paint, gwLabelPaint);
  EXPECT_EQ(label->draw, gwLabelPaint);
  // A custom kind has no family painter: it stays guarded.
  gWgtDesc c = desc(600);
  c.paint = paintThrows;
  gWgt* custom = add(c);
  custom->draw(custom);
  EXPECT_EQ(custom->draw, gWgtDrawFirst);
  // One that returns is called directly from then on.
  c.paint = paintOther;
  gWgt* fine = add(c);
  fine->draw(fine);
  EXPECT_EQ(fine->draw, paintOther);
}

TEST_F(Widgets, ColoursDefaultsShadesAndResets) {
  gWgt* label = add(desc(kGwKindLabel, 40, 13));
  EXPECT_EQ(label->color, 0x04212429u);  // the class's colour
  gWgtDesc d = desc(kGwKindTextButtonWide, 20, 10);
  d.color = 0x04101010;
  gWgt* b = add(d);
  EXPECT_EQ(b->color, 0x04101010u);
  EXPECT_EQ(b->shade, 0x0F2A2A2Au);  // lighter by 0x1a, the shade word's level
  gWgtColorSet(b, 0x04505050);
  EXPECT_EQ(b->shade, 0x0F6A6A6Au) << "the widget's shade word applied again";
  gWgtColorSet(b, 0x04707070);
  EXPECT_EQ(b->shade, 0x0F7F7F7Fu);
  gWgtColorReset(b);
  EXPECT_EQ(b->color, 0x04101010u);
  // A slot reference resolves against the window's scheme.
  d.color = 0x34000000;
  EXPECT_EQ(add(d)->color, 0x347F7C7Eu);
  // A shade word as the colour moves the scheme's slot 7.
  d.color = 0x0F010101;
  EXPECT_EQ(add(d)->color, 0x0F635B5Bu);
}

TEST_F(Widgets, ANullDescriptorMakesACollapseToggleForThePreviousMember) {
  gWgt* head = add(desc(kGwKindTextButtonWide, 20, 10));
  gWgt* first = add(desc(kGwKindTextButtonWide, 20, 10), head);
  gWgt* toggle = gWgtAdd(win_, first, nullptr, 0);
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->kind, kGwKindGroup);
  EXPECT_EQ(toggle->chainPrev, first);
  EXPECT_EQ(toggle->paint, gwTogglePaint);
  toggle->pressed = 1;
  toggle->command(toggle, nullptr);
  EXPECT_EQ(first->visible, 0);
  toggle->pressed = 0;
  toggle->command(toggle, nullptr);
  EXPECT_EQ(first->visible, 1);
}

TEST_F(Widgets, DefaultStyleBitsShortcutsAndTheArrayCheck) {
  gWgtStyleDefaultClear(win_, 0xFFF00000u);
  EXPECT_EQ(add(desc(kGwKindTextButtonWide, 20, 10))->style & kGwStyleFrameMask, 0u);
  gWgtStyleDefaultSet(win_, 0x300000);
  EXPECT_EQ(add(desc(kGwKindTextButtonWide, 20, 10))->style & kGwStyleFrameMask, 0x300000u);
  gWgt* w = add(desc(kGwKindTextButtonWide, 20, 10));
  EXPECT_EQ(gWgtKeyBind(w, 0x4F, kGwAccelFunction), 0);
  EXPECT_EQ(gWgtKeyBind(w, 0, kGwAccelPress), 0);
  EXPECT_EQ(gWgtKeyBind(nullptr, 0x480051, kGwAccelPress), 1);  // the widget made last
  ASSERT_NE(win_->accelList.last, nullptr);
  auto* e = static_cast<gwAccelEntry*>(win_->accelList.last->data);
  EXPECT_EQ(e->key, 0x40051u);
  EXPECT_EQ(e->widget, w);
  EXPECT_EQ(w->shortcut, 0x40051u);

  zolktest::LogCapture log;
  gWgt* some[3] = {w, nullptr, w};
  EXPECT_EQ(__gWgt_check_array(some, 1), 1);
  EXPECT_EQ(__gWgt_check_array(some, 3), 0);
  EXPECT_EQ(__gWgt_check_array(some, 0), 0);
  EXPECT_EQ(log.lines(), std::vector<std::string>{kMsgWgtsNotCreated});
}

// --- text layout over a font of chosen metrics ----------------------------------------------

gwFont handFont() {
  gwFont f{};
  f.built = 1;
  f.metricsMode = 1;
  f.maxAdvance = 11.0f;
  f.lineHeight = 11.0f;
  f.descent = 2.0f;
  f.ascent = 9.0f;
  // advance, right bearing, left bearing, height, top, bottom
  f.chars['a'] = gwCharMetrics{5, 1, 1, 7, 7, 0};
  f.chars['g'] = gwCharMetrics{5, 0, 1, 9, 6, -3};
  f.chars['.'] = gwCharMetrics{2, 0.5f, 0.5f, 1, 1, 0};
  f.chars['-'] = gwCharMetrics{4, 0, 0, 2, 5, 3};
  return f;
}

TEST(WidgetText, LayoutSizesFitsAndPlacesTheText) {
  gwFont font = handFont();
  struct Case {
    const char* text;
    uint32_t align;
    float offX, offY;
    float outer[2], size[2];
    // results
    float width, outerW, height, x, y;
    int count, cut;
  };
  const Case cases[] = {
      // Width from the text: 15 + the offset; the line height raises the height.
      {"aaa", 0x40008, 2, 0, {1, 1}, {1, 1}, 17, 17, 11, 2, 3, 3, 0},
      // Fit with "...": 30 > 20, room 20 - 5 for 3 characters; centred with the dots.
      {"aaaaaa", 0x48003, 0, 0, {22, 13}, {20, 11}, 20, 22, 11, 1, 4, 3, 1},
      // Narrower than "...": nothing but the dots.
      {"aaaaaa", 0x48003, 0, 0, {3, 11}, {3, 11}, 3, 3, 11, -1, 3, 0, 1},
      // Fit without dots, against the right side, 3 in.
      {"aa", 0x10001, 3, 0, {20, 20}, {20, 20}, 20, 20, 20, 7, 2, 2, 0},
      // The largest span as line height, centred: "ag" spans 9 with 3 below the baseline; the
      // span bit trims: the first left bearing comes off x.
      {"ag", 0x40101, 0, 0, {30, 14}, {30, 14}, 30, 30, 14, -1, 6, 2, 0},
      // Glyphs above the baseline only: the span's bottom takes the line's place.
      {"--", 0x40101, 0, 0, {30, 14}, {30, 14}, 30, 30, 14, 0, 3, 2, 0},
      // No place bits: the text starts at its offsets on both axes, the baseline a descent up.
      {"aa", 0x1, 3, 2, {20, 20}, {20, 20}, 20, 20, 20, 3, 4, 2, 0},
  };
  for (const Case& c : cases) {
    gWgtText t{};
    __xstrAssign(&t.str, c.text);
    t.align = c.align;
    t.offX = c.offX;
    t.offY = c.offY;
    float outer[2] = {c.outer[0], c.outer[1]}, size[2] = {c.size[0], c.size[1]};
    gWgtTextLayout(&font, &t, outer, size);
    SCOPED_TRACE(std::string(c.text) + " align " + std::to_string(c.align));
    EXPECT_EQ(size[0], c.width);
    EXPECT_EQ(outer[0], c.outerW);
    EXPECT_EQ(size[1], c.height);
    EXPECT_EQ(t.x, c.x);
    EXPECT_EQ(t.y, c.y);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(t.cut, c.cut);
    __xstrClear(&t.str);
  }
  EXPECT_EQ(font.ellipsisWidth, 5.0f) << "measured once and kept";
}

// A class's default align flags fill a widget's place group (0xFC3F0) only when the widget names
// no part of it, and its width group (0xF) only when that is empty; a word with two members of
// one group lays its text out as the centring member says.
constexpr gwClassMetrics kWidthFromMetrics{-1, 13, 0, 0, kGwAlignTextWidth | 0x44000, 0, 0, 0, 0, 0, 0};
constexpr gwClass kFillRows[] = {gwClass{.kind = 0x70, .metrics = &kWidthFromMetrics, .painter = paintNothing},
                                 gwClass{}};
constexpr gwClassSet kFillSet{kGwClassSetVersion, "Default", 2, &kChainScheme, kFillRows};

TEST_F(Widgets, AClassFillsOnlyTheAlignGroupsAWidgetLeavesEmpty) {
  struct Case {
    uint32_t kind, align, want;
  };
  const Case cases[] = {
      // Buttons and frames carry 0x103 of their class: the place group is taken, nothing is
      // filled, and an empty word lays its text out from the start of both axes.
      {kGwKindTextButtonWide, 0, 0x103},
      {kGwKindTextButtonWide, kGwAlignTextLeft, kGwAlignTextLeft | 0x103},
      {kGwKindTextButtonWide, kGwAlignCaption, kGwAlignCaption},
      // Labels (0x8) and toggles (0x1) leave it empty: the class's place fills it.
      {kGwKindLabel, 0, 0x44008},
      {kGwKindLabel, kGwAlignFit, 0x44001},
      {kGwKindGroup, 0, 0x48001},
      // No class offset in y names the group too.
      {kGwKindLabel, kGwAlignNoOffY, kGwAlignNoOffY | 0x8},
      // A number field's word has a side but no height: the text stands on the field's start.
      {kGwKindEdit, kGwAlignNumber, kGwAlignNumber | kGwAlignEdit},
      // Two members of a group: the centring one stays beside the first.
      {kGwKindLabel, 0x4C000, 0x4C008},
      {kGwKindLabel, 0x64000, 0x64008},
      {kGwKindLabel, 0x1C000, 0xC008},
      // The width group alone: filled beside a place the widget names, left with one of its own.
      {0x70, kGwAlignNoOffY, kGwAlignNoOffY | kGwAlignTextWidth},
      {0x70, kGwAlignFit, kGwAlignFit | 0x44000},
  };
  // Kinds the set has not come from the built-in table.
  ASSERT_EQ(gwClassSetRegister(&kFillSet), 1);
  ASSERT_EQ(gwClassSetUse(&kFillSet), 1);
  for (const Case& c : cases) {
    gWgtDesc d = desc(c.kind, 40, 13, "aa");
    d.align = c.align;
    gWgt* w = add(d);
    ASSERT_NE(w, nullptr) << std::hex << c.kind;
    EXPECT_EQ(w->text.align, c.want) << std::hex << "kind " << c.kind << " align " << c.align;
  }
  gwClassSetReset();
  gwClassSetUnregister(&kFillSet);

  // Where the text goes: a word with 0x4000 and 0x8000 centres as 0x8000 alone does, one with
  // 0x20000 and 0x40000 stands in the middle as 0x40000 alone does.
  gwFont font = handFont();
  auto place = [&](uint32_t align) {
    gWgtText t{};
    __xstrAssign(&t.str, "aa");
    t.align = align;
    float outer[2] = {40, 20}, size[2] = {40, 20};
    gWgtTextLayout(&font, &t, outer, size);
    __xstrClear(&t.str);
    return std::pair<float, float>(t.x, t.y);
  };
  gWgtDesc d = desc(kGwKindLabel, 40, 13, "aa");
  d.align = 0x6C000 | kGwAlignFit;
  const uint32_t both = add(d)->text.align;
  EXPECT_EQ(place(both), place(0x48001));
  EXPECT_EQ(place(both).first, 15.0f) << "(40 - 10) / 2";
  EXPECT_EQ(place(both).second, 7.0f) << "ceil((20 - 11) / 2) + the descent";
}

}  // namespace
