// What the draw library gives the object code: a band-width label being edited loses the editing
// with its visibility, the draw cell's switch (key R) inverts Shift for resizing, the band width
// is bounded by the description that reaches the object's processing cell, and a new object
// starts the application's delayed action.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/tick.h"
#include "gw/input.h"
#include "gw/wgt.h"
#include "io/desc.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include "sobj/draw/draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "sobj/object.h"
#include "sobj/set.h"
#include "tests/view/support_view.h"
#include "view/drawcell.h"

namespace {

// A Rect from (10, 20) to (30, 45), current in the set.
SobjRecord* currentRect(SobjSet* set, gWgt* widget) {
  SobjRecord* o = __sobj_create(kSobjRect);
  if (!o) return nullptr;
  SobjInput in;
  in.kind = kSobjRect;
  in.x0 = 10;
  in.y0 = 20;
  in.x1 = 30;
  in.y1 = 45;
  in.components = 2;
  EXPECT_EQ(__sobj_rebuild(o, &in, nullptr), 1);
  widget->user = o;
  o->widget = widget;
  o->set = set;
  set->current = o;
  set->currentWidget = widget;
  return o;
}

void dropRect(SobjRecord* o) {
  o->widget = nullptr;
  __sobj_release(o);
}

struct Hide {
  const char* what;
  void (*apply)(SobjSet* s, gWgt* handle);
};

const Hide kHides[] = {
    {"a handle pressed", [](SobjSet* s, gWgt* handle) { __sobj_handle_input(s, handle, 1); }},
    {"the object dragged",
     [](SobjSet* s, gWgt*) {
       SobjPress p{};
       p.pressed = 1;
       p.moved = 1;
       p.mods = kSobjModAlt;  // no vertex pick: the drag moves the whole object
       __sobj_edit_input(s, s->current, p);
     }},
};

TEST(SelBoxLabelEdit, HidingTheLabelEndsItsEditing) {
  const SobjHost saved = __sobj_host();
  __sobj_draw_register();
  for (const Hide& k : kHides) {
    SCOPED_TRACE(k.what);
    SobjSet set{};
    gWgt objectWidget{};
    SobjRecord* o = currentRect(&set, &objectWidget);
    ASSERT_NE(o, nullptr);
    gWgt handle{};
    handle.kind = 529;
    gWgtEdit edit{};
    gWgt label{};
    label.edit = &edit;
    label.visible = 1;
    label.pressed = 1;
    edit.editing = 1;
    edit.caretShown = 1;
    set.selBox[kSobjSelBoxLabel] = &label;
    gwInput().activeEdit = &label;

    k.apply(&set, &handle);

    EXPECT_EQ(label.visible, 0);
    EXPECT_EQ(edit.editing, 0);
    EXPECT_EQ(edit.caretShown, 0);
    EXPECT_NE(gwInput().activeEdit, &label);
    gwInput().activeEdit = nullptr;
    dropRect(o);
  }
  __sobjEditHostSet(SobjEditHost{});
  __sobjHostSet(saved);
}

// Dragging the right edge of the 20 x 25 box by 10: plain, the width alone grows; proportional,
// the height follows the aspect and the bottom edge stays.
TEST(SelBoxResize, TheDrawCellsSwitchInvertsShift) {
  struct Case {
    uint32_t switchOn;
    uint32_t mods;
    double box[4];
  };
  const Case cases[] = {
      {0, 0, {10, 20, 30, 25}},
      {0, kSobjModShift, {10, 7, 30, 38}},
      {1, 0, {10, 7, 30, 38}},
      {1, kSobjModShift, {10, 20, 30, 25}},
  };
  const SobjHost saved = __sobj_host();
  __sobj_draw_register();
  viewtest::ViewRig rig;
  CellDraw* cell = __cell_draw_create(&rig.board);
  ASSERT_NE(cell, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "switch " << k.switchOn << " mods " << k.mods);
    cell->snapInvert = k.switchOn;
    SobjSet set{};
    set.owner = cell;
    gWgt objectWidget{};
    SobjRecord* o = currentRect(&set, &objectWidget);
    ASSERT_NE(o, nullptr);
    gWgt handle{};
    handle.kind = 532;
    __sobj_handle_input(&set, &handle, 1);
    __sobj_resize(&set, 532, 10, 0, k.mods);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o->box[i], k.box[i]) << i;
    dropRect(o);
  }
  __sobjEditHostSet(SobjEditHost{});
  __sobjHostSet(saved);
}

// The band-width bound of an object held by a processing cell, 2.8 times the larger side: the
// side of the description that reaches the cell when the cell's own gives no width.
TEST(SelBoxBandWidth, TheOwnersIncomingDescriptionBoundsIt) {
  struct Case {
    const char* what;
    int32_t incoming[2];  // 0 x 0: no description reaches the owner
    int32_t own;          // the owner's own description's width; 0: it has none
    uint32_t limit;
  };
  const Case cases[] = {
      {"wide picture", {100, 30}, 0, 280},
      {"tall picture", {20, 500}, 0, 1400},
      {"huge picture", {60000, 10}, 0, 131072},
      {"nothing reaches the owner", {0, 0}, 0, 1},
      {"the owner has a width of its own", {100, 30}, 64, 1},
  };
  const SobjHost saved = __sobj_host();
  __sobj_draw_register();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FrmDataDesc incoming{}, own{};
    incoming.core.sizeX = k.incoming[0];
    incoming.core.sizeY = k.incoming[1];
    own.core.sizeX = k.own;
    Cell input{}, conv{}, owner{};
    input.desc = k.incoming[0] ? &incoming : nullptr;
    conv.source = &input;
    owner.source = &conv;
    owner.desc = k.own ? &own : nullptr;
    DrawLayer layer{};  // no picture of its own
    SobjSet set{};
    gWgt widget{};
    SobjRecord* o = currentRect(&set, &widget);
    ASSERT_NE(o, nullptr);
    o->layer = &layer;
    o->owner = &owner;
    EXPECT_EQ(__sobj_band_width_limit(o), k.limit);
    o->owner = nullptr;
    EXPECT_EQ(__sobj_band_width_limit(o), 1024u) << "no owner";
    o->layer = nullptr;
    dropRect(o);
  }
  __sobjEditHostSet(SobjEditHost{});
  __sobjHostSet(saved);
}

int gDelays = 0;
void noteDelay(AppTick*) { ++gDelays; }

// The application's delayed action (the frame player's, while a source plays) is started for a
// new object when it is set and none waits; a one-shot that cannot be made is told apart.
TEST(SobjHostDelay, TheApplicationsDelayedActionStarts) {
  struct Case {
    const char* what;
    bool delay, source, pending, platform;
    int result;
  };
  const Case cases[] = {
      {"started", true, true, false, true, 1},
      {"none configured", false, true, false, true, 0},
      {"no source plays", true, false, false, true, 0},
      {"one waits already", true, true, true, true, 0},
      {"no timer can be made", true, true, false, false, -1},
  };
  const SobjHost saved = __sobj_host();
  __sobj_draw_register();
  AppTick& t = AppState.tick;
  AppTickDefaults(&t);
  int source = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    plat::shutdown();
    if (k.platform) {
      ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    }
    t.delay = k.delay ? noteDelay : nullptr;
    t.source = k.source ? &source : nullptr;
    uintptr_t waiting = 0;
    if (k.pending) {
      ASSERT_EQ(AppTimerDelayStart(&t), 1);
      waiting = t.delayTimer;
    }
    EXPECT_EQ(__sobj_host().delayStart(), k.result);
    if (k.result == 1) {
      EXPECT_NE(t.delayTimer, 0u);
      EXPECT_EQ(t.delayInUse, noteDelay);
    } else if (k.pending) {
      EXPECT_EQ(t.delayTimer, waiting) << "the waiting one stays";
    } else {
      EXPECT_EQ(t.delayTimer, 0u);
    }
    if (t.delayTimer) plat::timerKill(nullptr, t.delayTimer);
    AppTickDefaults(&t);
    t.delay = nullptr;
    t.delayInUse = nullptr;
    t.source = nullptr;
  }
  plat::shutdown();
  EXPECT_EQ(gDelays, 0);
  __sobjEditHostSet(SobjEditHost{});
  __sobjHostSet(saved);
}

}  // namespace
