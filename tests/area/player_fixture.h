// A board with one or two multi-frame input cells and a draw cell in a toolkit window of the
// null back-end, the application's tick in a chosen mode and the GUI loop marked running:
// what the frame player needs, without a display.
#pragma once

#include <gtest/gtest.h>

#include <new>

#include "app/app.h"
#include "graph/board.h"
#include "graph/cell.h"
#include "area/player.h"
#include "gw/gw.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "view/drawcell.h"

namespace playertest {

struct Source {
  Stream* stream = nullptr;
  CellIO* input = nullptr;
  CellDraw* draw = nullptr;
};

class PlayerBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    AppTickDefaults(&AppState.tick);
    AppState.tick.mmMode = 0;
    AppGuiRunning = 1;
    win_ = gwWindowCreate(0, 0, 200, 150, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "player", kGwStyleShown), 1);
    bank_ = __bank_create();
    ASSERT_EQ(__board_bankAdd(&AppState.board, bank_), 1);
  }
  void TearDown() override {
    AppTimerStop(&AppState.tick, 0);
    AppTickDefaults(&AppState.tick);
    gwUserMsg1HandlerSet(nullptr);
    gwUserMsg2HandlerSet(nullptr);
    AppGuiRunning = 0;
    __board_free(&AppState.board);
    gwExit();
    plat::shutdown();
  }
  // A source of n frames, its range the whole of it, with a draw cell in the window.
  Source source(int32_t frames, const char* url) {
    Source s;
    Clt* clt = __bank_cltAddUrl(bank_, url);
    s.stream = __stream_create();
    __clt_streamAdd(clt, s.stream);
    // The input cell's record alone: the player reads only its frame fields.
    s.input = new (__cell_alloc(sizeof(CellIO))) CellIO();
    s.input->type = kIoModeInput;
    s.input->stream = s.stream;
    s.input->board = &AppState.board;
    s.stream->input = s.input;
    __cell_add(&AppState.board, s.input);
    IOInput& in = s.input->in;
    in.desc.core.frames = frames;
    in.lastFrame = frames > 0 ? frames - 1 : 0;
    in.frameFlags = 0;
    in.period = 40;
    s.draw = __cell_draw_create(&AppState.board);
    s.draw->stream = s.stream;
    s.draw->panelWindow = win_;
    return s;
  }
  static void pump() {
    plat::Msg m;
    while (plat::peekMessage(&m)) plat::dispatchMessage(m);
  }
  static bool playing() { return AppState.tick.source.load() != nullptr; }
  gwWindow* win_ = nullptr;
  Bank* bank_ = nullptr;
};

}  // namespace playertest
