// Ports, pins, notification and the default chain, with small cells made by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph/board.h"
#include "graph/services.h"
#include "support_host.h"
#include "support_log.h"
#include "support_slots.h"

namespace {

// What consumers were told, in order.
struct Heard {
  Cell* cell;
  DrawLayer* layer;
  int32_t code;
  int32_t level;
};
std::vector<Heard> gHeard;

int recordNotify(Cell* cell, DrawLayer* layer, const CellEvent* event, int32_t level) {
  gHeard.push_back({cell, layer, event ? cellEventWord(event->code) : -999, level});
  return 1;
}

uint32_t gQueryAnswer = 0x1000;
uint32_t answerQuery(Cell*, Cell*) { return gQueryAnswer; }
uint32_t f64Query(Cell*, Cell*) { return 0x100000; }
uint32_t pixelQuery(Cell*, Cell*) { return 0x402000; }

struct TestCell : Cell {
  DrawViewState live;
};

// As a draw cell does: the port's layer becomes the live view's.
int takePort(Cell* cell, Port* port) {
  auto* c = static_cast<TestCell*>(cell);
  c->live.active = port ? port->own.active : nullptr;
  return 1;
}

TestCell* makeCell(Board* board, uint32_t type, CellQueryFn query = answerQuery) {
  auto* c = static_cast<TestCell*>(__cell_alloc(sizeof(TestCell)));
  c->type = type;
  c->query = query;
  c->notify = recordNotify;
  c->viewSwitch = takePort;
  c->liveView = &c->live;
  EXPECT_EQ(__cell_add(board, c), 1);
  return c;
}

// Layer services that a pin needs; the draw code supplies them in the program.
int gKindInits = 0;
int kindInit(DrawLayer*) { return ++gKindInits; }
void slotsImage(DrawLayer* l) { l->prepare = nullptr; }
void slotsGraph(DrawLayer* l) { l->prepare = nullptr; }

class GraphCell : public ::testing::Test {
 protected:
  void SetUp() override {
    services_([](GraphServices& s) {
      s.draw.layerKindInit = kindInit;
      s.draw.layerSlotsImage = slotsImage;
      s.draw.layerSlotsGraph = slotsGraph;
    });
    gHeard.clear();
    gQueryAnswer = 0x1000;
    conn_ = static_cast<Connection*>(std::calloc(1, sizeof(Connection)));
  }
  void TearDown() override {
    if (conn_) __connection_add(&board_.connections, conn_, "t");
    __board_free(&board_);
  }
  zolktest::GraphTestHost host_;
  zolktest::LogCapture log_;
  Board board_;
  Connection* conn_ = nullptr;
  zolktest::SlotEdit<GraphServices, __graphServices, __graphServicesSet> services_;
};

TEST_F(GraphCell, PortTakes256PinsAndLogsTheLimit) {
  TestCell* consumer = makeCell(&board_, kCellDraw);
  std::vector<TestCell*> sources;
  for (int i = 0; i < 257; ++i) sources.push_back(makeCell(&board_, kCellInput));
  Port* port = __port_createAndPinAdd(conn_, nullptr, sources[0], consumer, 0);
  ASSERT_NE(port, nullptr);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(__port_pinAdd(port, sources[i], consumer, 0), 1) << i;
  EXPECT_EQ(port->count, 256u);
  EXPECT_EQ(port->pins->serial, 256u);
  EXPECT_EQ(__port_pinAdd(port, sources[256], consumer, 0), 0);
  EXPECT_EQ(port->count, 256u);
  EXPECT_EQ(sources[256]->pins, nullptr);
  const auto lines = log_.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "connects limit 256"), 1);
  // The first pin's data is the port's active layer; the pins are newest first.
  EXPECT_EQ(port->view->active, &sources[0]->pins->data);
  EXPECT_EQ(port->pins->data.source, sources[255]);
}

TEST_F(GraphCell, QueryAnswerDecidesPinAndType) {
  struct Case {
    uint32_t flags;
    int added;
    uint32_t type;
  };
  const Case cases[] = {
      {0, 0, 0},           {0x400000, 0, 0},    {0x402000, 1, 2}, {0x404000, 1, 2},
      {0x800000, 0, 0},    {0x900000, 1, 1},    {0x1000, 1, 1},   {0x2000000, 1, 2},
      {0x100000, 1, 1},
  };
  TestCell* consumer = makeCell(&board_, kCellDraw);
  Port* port = __port_createAndPinAdd(conn_, nullptr, nullptr, consumer, 0);
  ASSERT_NE(port, nullptr);
  for (const Case& c : cases) {
    gQueryAnswer = c.flags;
    TestCell* src = makeCell(&board_, kCellInput);
    EXPECT_EQ(__port_pinAdd(port, src, consumer, 0), c.added) << std::hex << c.flags;
    if (c.added) {
      EXPECT_EQ(src->pins->data.type, c.type) << std::hex << c.flags;
      EXPECT_EQ(src->pins->data.accept, c.flags);
      EXPECT_EQ(src->pins->consumer, consumer);
      EXPECT_EQ(src->pins->tag, conn_);
    } else {
      EXPECT_EQ(src->pins, nullptr);
    }
  }
  // Same-type chains: each new layer leads the chain of its type.
  Pin* newest = port->pins;  // 0x100000, type 1
  ASSERT_NE(newest->data.sameNext, nullptr);
  EXPECT_EQ(newest->data.sameNext->type, 1u);
  EXPECT_EQ(newest->data.sameNext->samePrev, &newest->data);
}

TEST_F(GraphCell, NotifyInListOrderPeersLast) {
  TestCell* src = makeCell(&board_, kCellInput);
  TestCell* a = makeCell(&board_, kCellDraw);
  TestCell* peer = makeCell(&board_, kCellDraw);
  TestCell* b = makeCell(&board_, kCellDraw);
  TestCell* off = makeCell(&board_, kCellDraw);
  peer->flags |= kCellPeer;
  for (TestCell* c : {a, peer, b}) ASSERT_NE(__port_createAndPinAdd(conn_, nullptr, src, c, 0), nullptr);
  ASSERT_NE(__port_createAndPinAdd(conn_, nullptr, src, off, 1), nullptr);
  CellEvent ev{CellEventCode::DescChanged};
  __cell_notify(src, &ev);
  ASSERT_EQ(gHeard.size(), 3u);
  // The output list is newest first: b, a; the peer after them.
  EXPECT_EQ(gHeard[0].cell, b);
  EXPECT_EQ(gHeard[1].cell, a);
  EXPECT_EQ(gHeard[2].cell, peer);
  for (const Heard& h : gHeard) {
    EXPECT_EQ(h.code, 15);
    EXPECT_EQ(h.level, 3);
  }
  EXPECT_EQ(gHeard[2].layer->source, src);

  // Several peers: all of them after the others, in list order.
  TestCell* peer2 = makeCell(&board_, kCellDraw);
  peer2->flags |= kCellPeer;
  ASSERT_NE(__port_createAndPinAdd(conn_, nullptr, src, peer2, 0), nullptr);
  gHeard.clear();
  __cell_notify(src, &ev);
  ASSERT_EQ(gHeard.size(), 4u);
  EXPECT_EQ(gHeard[0].cell, b);
  EXPECT_EQ(gHeard[1].cell, a);
  EXPECT_EQ(gHeard[2].cell, peer2);
  EXPECT_EQ(gHeard[3].cell, peer);
}

TEST_F(GraphCell, ChainOfSourcesSharesOneOutputList) {
  TestCell* input = makeCell(&board_, kCellInput);
  TestCell* conv = makeCell(&board_, kCellConv);
  TestCell* bitmap = makeCell(&board_, kCellBitmap);
  TestCell* draw = makeCell(&board_, kCellDraw);
  conv->source = input;
  bitmap->source = conv;
  Port* port = __port_createAndPinAdd(conn_, nullptr, bitmap, draw, 0);
  ASSERT_NE(port, nullptr);
  Pin* p1 = bitmap->pins;
  EXPECT_EQ(conv->pins, p1);
  EXPECT_EQ(input->pins, p1);
  ASSERT_EQ(__port_pinAdd(port, input, draw, 1), 1);
  Pin* p2 = input->pins;
  EXPECT_NE(p2, p1);
  EXPECT_EQ(p2->next, p1);
  EXPECT_EQ(conv->pins, p1);
  // A pin from the convertor is spliced in before its old head, inside the input's list.
  TestCell* other = makeCell(&board_, kCellDraw);
  ASSERT_NE(__port_createAndPinAdd(conn_, nullptr, conv, other, 0), nullptr);
  Pin* p3 = conv->pins;
  EXPECT_EQ(p2->next, p3);
  EXPECT_EQ(p3->next, p1);
  EXPECT_EQ(p1->prev, p3);
  EXPECT_EQ(bitmap->pins, p1);

  // Notifying the input reaches every enabled consumer of the chain.
  CellEvent ev{CellEventCode::Reread};
  __cell_notify(input, &ev);
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0].cell, other);
  EXPECT_EQ(gHeard[1].cell, draw);

  // Detaching the input's pin (not the port's only one) tells the consumer with code 2
  // when the port is its current port.
  ASSERT_EQ(__port_connect(port, draw), 1);
  EXPECT_EQ(draw->curPort, port);
  EXPECT_EQ(port->view, &draw->live);
  ASSERT_EQ(__port_pinAdd(port, input, draw, 0), 1);
  Pin* p4 = input->pins;
  gHeard.clear();
  __pin_detach(p4, 1);
  EXPECT_EQ(port->count, 2u);
  EXPECT_EQ(input->pins, p2);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].code, 2);
  EXPECT_EQ(gHeard[0].level, 3);
}

TEST_F(GraphCell, DetachingTheLastPinReleasesPortAndConnection) {
  __connection_add(&board_.connections, conn_, "one");
  Connection* conn = conn_;
  conn_ = nullptr;
  TestCell* src = makeCell(&board_, kCellSlice);
  TestCell* draw = makeCell(&board_, kCellDraw);
  Port* port = __port_createAndPinAdd(conn, nullptr, src, draw, 0);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(__port_connect(port, draw), 1);
  ASSERT_EQ(board_.connections.list.first, &conn->link);
  __pin_detach(src->pins, 1);
  // The consumer hears that its port was released (code 1) and loses it.
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].code, 1);
  EXPECT_EQ(gHeard[0].layer, nullptr);
  EXPECT_EQ(draw->curPort, nullptr);
  EXPECT_EQ(src->pins, nullptr);
  EXPECT_EQ(board_.connections.list.first, nullptr);
}

TEST_F(GraphCell, RenderRunsPrepareBuildFinishUnderTheLock) {
  static std::vector<std::string> calls;
  calls.clear();
  TestCell* src = makeCell(&board_, kCellBitmap);
  TestCell* draw = makeCell(&board_, kCellDraw);
  Port* port = __port_createAndPinAdd(conn_, nullptr, src, draw, 0);
  ASSERT_EQ(__port_connect(port, draw), 1);
  DrawLayer* l = port->view->active;
  ASSERT_NE(l, nullptr);
  l->prepare = [](Cell*, DrawLayer*, DrawViewState*) {
    calls.push_back(zolktest::GraphTestHost::lockHeld() ? "prepare+lock" : "prepare");
    return 3;
  };
  l->build = [](Cell*, DrawLayer*) {
    calls.push_back("build");
    return 1;
  };
  l->finish = [](Cell*, DrawLayer*) {
    calls.push_back("finish");
    return 1;
  };
  l->ready = 1;
  __cell_pinRenderReset(draw);
  EXPECT_EQ(l->ready, 0u);
  EXPECT_EQ(draw->live.state, kViewRepaint);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "prepare+lock");
  EXPECT_EQ(calls[1], "build");
  EXPECT_EQ(calls[2], "finish");

  // Invalidation marks the pin stale, drops its data and has the source chain recompute.
  static std::vector<std::pair<Cell*, int32_t>> resets;
  services_([](GraphServices& s) {
    s.proc.chainDataReset = [](Cell* c, int32_t mode) { resets.push_back({c, mode}); };
  });
  CellDataBlock delivered;
  delivered.ready = 1;
  l->data = &delivered;
  l->pin->dirty = 0;
  __cell_pinInvalidate(draw, 5);
  EXPECT_EQ(l->pin->dirty, 1u);
  EXPECT_EQ(l->data, nullptr);
  EXPECT_EQ(delivered.ready, 0u);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].first, src);
  EXPECT_EQ(resets[0].second, 5);
}

// A consumer switches between its ports: the port taken points at the live view, the port left
// at its own saved state; a port the consumer refuses leaves it with none (and the consumer is
// told so with no port).
Port* gRefused = nullptr;
int gNoPort = 0;
int choosyTake(Cell* cell, Port* port) {
  if (!port) return ++gNoPort, 0;
  return port == gRefused ? 0 : takePort(cell, port);
}

TEST_F(GraphCell, ConnectingAPortSwapsTheViewStates) {
  TestCell* a = makeCell(&board_, kCellInput);
  TestCell* b = makeCell(&board_, kCellInput);
  TestCell* draw = makeCell(&board_, kCellDraw);
  draw->viewSwitch = choosyTake;
  gRefused = nullptr;
  gNoPort = 0;
  Port* pa = __port_createAndPinAdd(conn_, nullptr, a, draw, 0);
  Port* pb = __port_createAndPinAdd(conn_, nullptr, b, draw, 0);
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(__port_connect(pa, draw), 1);
  EXPECT_EQ(draw->curPort, pa);
  EXPECT_EQ(pa->view, &draw->live);
  EXPECT_EQ(__port_connect(pb, draw), 1);
  EXPECT_EQ(draw->curPort, pb);
  EXPECT_EQ(pb->view, &draw->live);
  EXPECT_EQ(pa->view, &pa->own);
  gRefused = pa;
  EXPECT_EQ(__port_connect(pa, draw), 0);
  EXPECT_EQ(draw->curPort, nullptr);
  EXPECT_EQ(pa->view, &pa->own);
  EXPECT_EQ(pb->view, &pb->own);
  EXPECT_EQ(gNoPort, 1);
  gRefused = nullptr;
}

// What a source delivers for a consumer's rectangle: nothing (0), a block that does not reach
// the rectangle's placed corner (1), or the block and the source's result.
CellDataBlock gServed;
int gServedResult = 0;
int serveBlock(Cell*, CellTarget* target, void*) {
  if (gServedResult >= 2) target->block = &gServed;
  return gServedResult;
}

TEST_F(GraphCell, ASourceRectangleIsCheckedAgainstTheDeliveredBlock) {
  TestCell* src = makeCell(&board_, kCellConv);
  TestCell* cell = makeCell(&board_, kCellBitmap);
  src->process = serveBlock;
  cell->source = src;
  gServed.x0 = 10;
  gServed.y0 = 20;
  gServed.width = 100;
  gServed.height = 50;
  struct Case {
    int result;
    int32_t placeX, placeY;
    int want;
  };
  const Case cases[] = {
      {1, 10, 20, 0}, {-2, 10, 20, 0}, {3, 110, 70, 3}, {3, 111, 70, 1}, {3, 110, 71, 1}, {2, 10, 20, 2},
  };
  for (const Case& c : cases) {
    gServedResult = c.result;
    CellAreaRequest req;
    req.placeX = c.placeX;
    req.placeY = c.placeY;
    CellDataBlock* out = nullptr;
    EXPECT_EQ(__cell_src_rect_check(cell, &req, &out), c.want) << c.result << " " << c.placeX << "," << c.placeY;
    EXPECT_EQ(out, c.want >= 2 ? &gServed : nullptr);
    EXPECT_EQ(cell->fill.block, c.want == 0 ? nullptr : &gServed);
  }
}

// A peer that shows a layer from another source still has its pin from this stream made stale,
// and only that pin: a frame the stream moved on is read again there, the other layer keeps
// what it holds.
TEST_F(GraphCell, InvalidationReachesEachPeersOwnPinFromTheStream) {
  static Stream stream;
  TestCell* input = makeCell(&board_, kCellInput);
  TestCell* other = makeCell(&board_, kCellInput);
  TestCell* draw = makeCell(&board_, kCellDraw);
  TestCell* peer = makeCell(&board_, kCellDraw);
  stream.input = input;
  input->stream = &stream;
  peer->flags |= kCellPeer;
  Port* own = __port_createAndPinAdd(conn_, nullptr, input, draw, 0);
  ASSERT_EQ(__port_connect(own, draw), 1);
  Port* shared = __port_createAndPinAdd(conn_, nullptr, input, peer, 0);
  ASSERT_NE(shared, nullptr);
  Pin* fromStream = shared->pins;
  ASSERT_EQ(__port_pinAdd(shared, other, peer, 0), 1);
  Pin* fromOther = shared->pins;
  shared->own.active = &fromOther->data;
  ASSERT_EQ(__port_connect(shared, peer), 1);
  fromStream->dirty = fromOther->dirty = 0;
  static std::vector<Cell*> resets;
  resets.clear();
  services_([](GraphServices& s) { s.proc.chainDataReset = [](Cell* c, int32_t) { resets.push_back(c); }; });
  __cell_pinInvalidate(draw, 0);
  EXPECT_EQ(fromStream->dirty, 1u);
  EXPECT_EQ(fromOther->dirty, 0u);
  EXPECT_EQ(resets, (std::vector<Cell*>{input, input}));
  stream.input = nullptr;
}

// ---------------------------------------------------------------- default chain

std::vector<TestCell*> gMade;
Cell* madeStage(TestCell* c, Stream* s) {
  c->stream = s;
  gMade.push_back(c);
  return c;
}
Cell* makeConv(Board* b, Stream* s) { return madeStage(makeCell(b, kCellConv, f64Query), s); }
Cell* makeBitmap(Board* b, Stream* s) { return madeStage(makeCell(b, kCellBitmap, pixelQuery), s); }
Cell* makeSlice(Board* b, Stream* s) { return madeStage(makeCell(b, kCellSlice, f64Query), s); }
std::vector<std::pair<Cell*, int>> gAreas;
Cell* makeDraw(Board* b, Cell* area, int kind) {
  gAreas.push_back({area, kind});
  TestCell* c = makeCell(b, kCellDraw, nullptr);
  gMade.push_back(c);
  return c;
}
Cell* makeArea(Board* b, int kind, int mode) {
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(kind, int(gAreas.size()));
  return makeCell(b, kCellDrawArea, nullptr);
}
void layoutNop(Board*, int) {}

class GraphChain : public GraphCell {
 protected:
  void SetUp() override {
    GraphCell::SetUp();
    std::free(conn_);
    conn_ = nullptr;
    gMade.clear();
    services_([](GraphServices& s) {
      s.proc.convCreate = makeConv;
      s.proc.bitmapCreate = makeBitmap;
      s.proc.sliceCreate = makeSlice;
      s.draw.create = makeDraw;
      s.area.create = makeArea;
      s.shell.layout = layoutNop;
    });
    gAreas.clear();
    bank_ = __bank_create();
    ASSERT_EQ(__board_bankAdd(&board_, bank_), 1);
    clt_ = __bank_cltAddUrl(bank_, "/nonexistent/a.fits");
    ASSERT_NE(clt_, nullptr);
    stream_ = __stream_create();
    ASSERT_EQ(__clt_streamAdd(clt_, stream_), 1);
    input_ = makeCell(&board_, kCellInput, f64Query);
    input_->stream = stream_;
  }
  // The chain behind the input, with its views (a main window is there).
  int chainWithViews() {
    static int fakeWindow;
    board_.mainWindow = reinterpret_cast<gwWindow*>(&fakeWindow);
    CellChainRequest req;
    req.board = &board_;
    req.views = 1;
    return __cell_chainCreate(input_, &req);
  }
  Bank* bank_ = nullptr;
  Clt* clt_ = nullptr;
  Stream* stream_ = nullptr;
  TestCell* input_ = nullptr;
};

TEST_F(GraphChain, RefusedWithoutConnectFlag) {
  CellChainRequest req;
  req.board = &board_;
  req.connect = 0;
  EXPECT_EQ(__cell_chainCreate(input_, &req), 0);
  EXPECT_NE(log_.text().find("can`t create connect..."), std::string::npos);
  EXPECT_TRUE(gMade.empty());
}

TEST_F(GraphChain, WithoutViewsTwoPortsWithoutConsumer) {
  CellChainRequest req;
  req.board = &board_;
  req.name = "a.fits";
  EXPECT_EQ(__cell_chainCreate(input_, &req), 1);  // no main window: no views
  ASSERT_EQ(gMade.size(), 3u);
  EXPECT_EQ(stream_->input, input_);
  EXPECT_EQ(gMade[0]->source, input_);
  EXPECT_EQ(gMade[1]->source, gMade[0]);
  EXPECT_EQ(gMade[2]->source, gMade[0]);
  auto* conn = reinterpret_cast<Connection*>(board_.connections.list.first);
  ASSERT_NE(conn, nullptr);
  EXPECT_STREQ(conn->name, "a.fits");
  EXPECT_EQ(conn->registry, &board_.connections);
  int ports = 0;
  for (ListNode* n = conn->ports; n; n = n->next) {
    auto* port = static_cast<Port*>(n->data);
    EXPECT_EQ(port->consumer, nullptr);
    EXPECT_EQ(port->count, 1u);
    EXPECT_EQ(port->pins->data.disabled, 0u);
    ++ports;
  }
  EXPECT_EQ(ports, 2);
  // Closing the clt (the bank's only one) closes everything; no cell of the stream is left.
  __clt_close(clt_, 0);
  EXPECT_EQ(board_.bankCount, 0);
  EXPECT_EQ(board_.cells, nullptr);
  EXPECT_EQ(board_.connections.list.first, nullptr);
}

TEST_F(GraphChain, WithViewsTheGraphPeerIsNotifiedLastAndSwitchingRelinks) {
  ASSERT_EQ(chainWithViews(), 1);
  ASSERT_EQ(gMade.size(), 5u);
  TestCell* bitmap = gMade[1];
  TestCell* slice = gMade[2];
  TestCell* d2 = gMade[3];
  TestCell* d1 = gMade[4];
  ASSERT_EQ(gAreas.size(), 2u);
  EXPECT_NE(gAreas[0].first, gAreas[1].first);  // two draw areas, one per view
  EXPECT_EQ(gAreas[1].second, 1);
  EXPECT_EQ(d1->flags & kCellPeer, kCellPeer);
  EXPECT_EQ(d2->flags & kCellPeer, 0u);
  // The image view's port holds two pins, exactly one enabled.
  Pin* fromInput = input_->pins;
  ASSERT_NE(fromInput, nullptr);
  Port* port2 = fromInput->port;
  ASSERT_EQ(port2->count, 2u);
  EXPECT_EQ(port2->consumer, d2);
  Pin* fromBitmap = bitmap->pins;
  EXPECT_EQ(fromBitmap->port, port2);
  // Without the pixel kind in the input's flags the input's own pin shows.
  EXPECT_EQ(fromInput->data.disabled, 0u);
  EXPECT_EQ(fromBitmap->data.disabled, 1u);
  ASSERT_NE(slice->pins, nullptr);
  EXPECT_EQ(slice->pins->consumer, d1);

  // The first switch relinks the new connection: both views take their ports.
  __stream_switch(stream_, kGraphRedraw);
  auto* conn = reinterpret_cast<Connection*>(board_.connections.list.first);
  EXPECT_EQ(board_.connections.current, conn);
  EXPECT_EQ(d2->curPort, port2);
  EXPECT_EQ(d1->curPort, slice->pins->port);

  // Smoothing: the input's consumers hear code 19, the slice's peer view too when it is
  // in the input's list.
  gHeard.clear();
  __stream_connectsToggle(d2);
  EXPECT_EQ(stream_->filter, 1);
  ASSERT_FALSE(gHeard.empty());
  for (const Heard& h : gHeard) EXPECT_EQ(h.code, 19);
  stream_->lock = 1;
  __stream_connectsToggle(d2);
  EXPECT_EQ(stream_->filter, 1);

  // Closing the data frees its cells, and its draw cells once no port feeds them: each
  // file opened and closed would otherwise leave two for good. The draw areas stay.
  __clt_close(clt_, kGraphRedraw);
  EXPECT_EQ(board_.bankCount, 0);
  int left = 0;
  for (ListNode* n = board_.cells; n; n = n->next) {
    auto* c = static_cast<Cell*>(n->data);
    EXPECT_EQ(c->type, kCellDrawArea);
    EXPECT_EQ(c->stream, nullptr);
    ++left;
  }
  EXPECT_EQ(left, 2);
  EXPECT_EQ(board_.connections.list.first, nullptr);
}

// Cells whose end has begun, and for each event a view heard, how many had by then.
std::vector<Cell*> gGone;
void recordGone(Cell* c) { gGone.push_back(c); }
std::vector<size_t> gGoneWhenTold;
int recordWithGone(Cell* cell, DrawLayer* layer, const CellEvent* event, int32_t level) {
  gGoneWhenTold.push_back(gGone.size());
  return recordNotify(cell, layer, event, level);
}

// Closing the data tells each view that its pins go while every cell of the stream stands: a
// view repaints as it empties, through the picture's records that the chain's cells hold and
// up the chain's source links. The cells go after.
TEST_F(GraphChain, ClosingTheDataTellsItsViewsWhileEveryCellOfTheStreamStands) {
  input_->flags |= kDtPixel;
  ASSERT_EQ(chainWithViews(), 1);
  __stream_switch(stream_, kGraphRedraw);
  std::vector<Cell*> chain{input_};
  for (TestCell* c : gMade)
    if (c->type < kCellViewFirst) chain.push_back(c);
  ASSERT_EQ(chain.size(), 4u);  // input, convertor, bitmap convertor, slice cell
  for (Cell* c : chain) c->destroy = recordGone;
  for (TestCell* c : gMade)
    if (c->type == kCellDraw) c->notify = recordWithGone;
  gGone.clear();
  gGoneWhenTold.clear();
  gHeard.clear();
  __clt_close(clt_, kGraphRedraw);
  // Both views lost their port, each told once with code 1, before any cell went.
  ASSERT_EQ(gHeard.size(), 2u);
  for (const Heard& h : gHeard) EXPECT_EQ(h.code, 1);
  EXPECT_EQ(gGoneWhenTold, (std::vector<size_t>{0, 0}));
  EXPECT_EQ(gGone.size(), chain.size());
}

std::vector<std::pair<int, int>> gPlaces;
void recordPlace(Cell*, int x, int y) { gPlaces.push_back({x, y}); }

TEST_F(GraphChain, APictureShowsThroughTheBitmapConvertorAndTheNextOptionsStartAgain) {
  services_([](GraphServices& s) { s.shell.ctrlPosSet = recordPlace; });
  gPlaces.clear();
  input_->flags |= kDtPixel;
  ASSERT_EQ(chainWithViews(), 1);
  Pin* fromInput = input_->pins;
  Pin* fromBitmap = gMade[1]->pins;
  ASSERT_NE(fromInput, nullptr);
  ASSERT_NE(fromBitmap, nullptr);
  EXPECT_EQ(fromBitmap->data.disabled, 0u);
  EXPECT_EQ(fromInput->data.disabled, 1u);
  // After each source the options windows start again from the first place, whether or not a
  // control cell was made for this one's panels (these cells have none).
  EXPECT_EQ(gPlaces, (std::vector<std::pair<int, int>>{{0, -180}}));
}

TEST_F(GraphChain, StreamSwitchNotifiesWithCodeThree) {
  ASSERT_EQ(chainWithViews(), 1);
  __stream_switch(stream_, 0);
  // A further view of the input on the same connection that shows something else: the
  // next switch tells it (and only it) with code 3.
  auto* conn = reinterpret_cast<Connection*>(board_.connections.list.first);
  TestCell* d3 = makeCell(&board_, kCellDraw, nullptr);
  ASSERT_NE(__port_createAndPinAdd(conn, nullptr, input_, d3, 0), nullptr);
  gHeard.clear();
  __stream_switch(stream_, 0);
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].cell, d3);
  EXPECT_EQ(gHeard[0].code, 3);
  EXPECT_EQ(gHeard[0].level, 3);
  EXPECT_EQ(gHeard[0].layer, &input_->pins->data);
  // Marked as a peer, the further view is the image view's peer on this stream.
  TestCell* d2 = gMade[3];
  EXPECT_EQ(__cell_peerFind(d2), nullptr);
  d3->flags |= kCellPeer;
  EXPECT_EQ(__cell_peerFind(d2), d3);
}

}  // namespace
