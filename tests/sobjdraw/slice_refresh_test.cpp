// An object attached to a layer is offered to the stream's slice cell through the draw
// library's object host, which then refreshes the slice panel: only a panel that stands (a
// slot with a built group) and only while the GUI loop runs.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/panel/gui.h"
#include "graph/drawlayer.h"
#include "proc/cell/slice_cell.h"
#include "proc/cell/slice_panel.h"
#include "sobj/draw/draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "sobj/object.h"
#include "sobj/set.h"
#include "tests/proccell/support_panel.h"

namespace {

enum class Panel { None, Unbuilt, Built };

class SliceOwnerRefresh : public proctest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    saved_ = __sobj_host();
    __sobj_draw_register();
    source_.stream = &stream_;
    layer_.source = &source_;
  }
  void TearDown() override {
    AppGuiRunning = 0;
    __sobjEditHostSet(SobjEditHost{});
    __sobjHostSet(saved_);
    PanelTest::TearDown();
    for (SobjRecord* o : held_) __sobj_release(o);
  }
  // A profile line as the views' tools make it; the test keeps its own reference.
  SobjRecord* line() {
    SobjRecord* o = __sobj_create(kSobjPolyLine);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    __sobj_addref(o);
    held_.push_back(o);
    SobjInput in;
    in.kind = kSobjPolyLine;
    in.x0 = 2;
    in.y0 = 3;
    in.x1 = 12;
    in.y1 = 3;
    in.components = 2;
    EXPECT_EQ(__sobj_rebuild(o, &in, nullptr), 1);
    o->cls = kSobjClassProfile;
    return o;
  }

  SobjHost saved_;
  Cell source_;
  DrawLayer layer_;
  std::vector<SobjRecord*> held_;
};

TEST_F(SliceOwnerRefresh, OnlyAStandingPanelIsRefreshedAndOnlyWhileTheGuiRuns) {
  struct Case {
    const char* what;
    Panel panel;
    int gui;
    const char* count;  // the task count the built page shows afterwards
  };
  const Case cases[] = {
      {"no panel slot", Panel::None, 1, nullptr},
      {"a slot whose groups were never built", Panel::Unbuilt, 1, nullptr},
      {"a built panel, the GUI loop not running", Panel::Built, 0, "0"},
      {"a built panel, the GUI loop running", Panel::Built, 1, "1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Cell* cell = __cell_2Dto1D_create(&board_, &stream_);
    ASSERT_NE(cell, nullptr);
    stream_.slice = cell;  // each case's own cell takes the stream's objects
    guiCtrl* slot = nullptr;
    if (k.panel == Panel::Unbuilt) {
      slot = __guiCtrl_add(&board_);
      ASSERT_NE(slot, nullptr);
      ASSERT_EQ(__guiCtrl_bind(slot, cell), 1);
    } else if (k.panel == Panel::Built) {
      slot = __guiCtrl_attach_new(&board_, cell, win_, 0);
      ASSERT_NE(slot, nullptr);
      ASSERT_NE(slot->groupArray, nullptr);
      ASSERT_EQ(proctest::textOf(slot->groupArray[0]->widgets[kSpCount]), "0");
    }
    SobjRecord* o = line();
    ASSERT_NE(o, nullptr);

    AppGuiRunning = k.gui;
    __sobj_attach(o, nullptr, &layer_);
    AppGuiRunning = 0;

    EXPECT_EQ(o->owner, cell) << "offered to the slice cell";
    EXPECT_EQ(__cell_2Dto1D_of(cell)->taskCount, 1u);
    EXPECT_EQ(log_.text().find("service not available"), std::string::npos) << log_.text();
    EXPECT_EQ(cell->gui, slot);
    if (k.panel == Panel::Unbuilt) {
      // Nothing was built for it.
      EXPECT_EQ(slot->head.window, nullptr);
      EXPECT_EQ(slot->groupArray, nullptr);
      EXPECT_EQ(slot->groups, nullptr);
    }
    if (k.count) {
      EXPECT_EQ(proctest::textOf(slot->groupArray[0]->widgets[kSpCount]), k.count);
    }
    __cell_2Dto1D_ObjectUnlink(o);
  }
}

}  // namespace
