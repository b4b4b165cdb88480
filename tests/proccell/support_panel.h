// Helpers of the processing panels' tests: a window of the null back-end for the panel, and
// clicks and edits delivered as the toolkit delivers them (a two-state button flips, then its
// command runs; Enter runs an edit field's callback) with the key-state word and the mouse
// button the callbacks read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/gui.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "support_proccell.h"

namespace proctest {

inline std::string textOf(const gWgt* w) {
  return w && w->text.str ? std::string(w->text.str.c_str()) : std::string();
}

inline void click(gWgt* w, uint32_t keys = 0, uint32_t repeat = 0, uint32_t buttons = kGwButtonLeft) {
  ASSERT_NE(w, nullptr);
  gwKeyDown().key = keys;
  gwKeyDown().repeat = repeat;
  gwInput().buttons = buttons;
  if (w->style & kGwStyleToggle) w->pressed = !w->pressed;
  ASSERT_NE(w->command, nullptr);
  w->command(w, w->user);
  gwKeyDown() = gwInputEvent{};
  gwInput().buttons = kGwButtonNone;
}

inline void enter(gWgt* w, const char* text) {
  ASSERT_NE(w, nullptr);
  gWgtSetText(w, text);
  ASSERT_NE(w->enter, nullptr);
  w->enter(w, w->user);
}

// The event codes the consumers heard, in order.
inline std::vector<CellEventCode> codes() {
  std::vector<CellEventCode> v;
  for (const Heard& h : gHeard) v.push_back(h.code);
  return v;
}

// A processing test with the toolkit up and one shown window for the panel.
class PanelTest : public ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    win_ = gwWindowCreate(10, 10, 400, 300, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "panel", kGwStyleShown), 1);
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    ProcTest::TearDown();
    gwExit();
    plat::shutdown();
  }
  gwWindow* win_ = nullptr;
};

}  // namespace proctest
