// What the draw library gives the editing of objects: a band-width label being edited loses the
// editing with its visibility, and the draw cell's switch (key R) inverts Shift for resizing.
#include <gtest/gtest.h>

#include "gw/input.h"
#include "gw/wgt.h"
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

}  // namespace
