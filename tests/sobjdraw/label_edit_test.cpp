// The band-width label of the select box, while its text is being edited, loses the editing with
// its visibility when an edit of the object hides it: it takes no more keys once it is gone.
#include <gtest/gtest.h>

#include "gw/input.h"
#include "gw/wgt.h"
#include "sobj/draw/draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "sobj/object.h"
#include "sobj/set.h"

namespace {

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
    SobjRecord* o = __sobj_create(kSobjRect);
    ASSERT_NE(o, nullptr);
    SobjInput in;
    in.kind = kSobjRect;
    in.x0 = 10;
    in.y0 = 20;
    in.x1 = 30;
    in.y1 = 45;
    in.components = 2;
    ASSERT_EQ(__sobj_rebuild(o, &in, nullptr), 1);
    gWgt objectWidget{};
    objectWidget.user = o;
    o->widget = &objectWidget;
    o->set = &set;
    set.current = o;
    set.currentWidget = &objectWidget;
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
    o->widget = nullptr;
    __sobj_release(o);
  }
  __sobj_edit_host_set(SobjEditHost{});
  __sobj_host_set(saved);
}

}  // namespace
