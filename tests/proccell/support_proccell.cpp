/*
 * Fake cells for the processing tests. A source cell serves a stored image of doubles: it either
 * points a block straight into that image or copies the clipped request into the target's block. A
 * consumer cell records the flags it is offered and the events it hears into gHeard.
 * ProcTest::SetUp saves the graph services, registers the processing cells and installs stub layer
 * services; TearDown hands over the lazily made connection, frees the board and restores what was
 * saved.
 */
#include "support_proccell.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "flow/workbuf.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/proc_cells.h"
#include "proc/stage_io.h"

namespace proctest {

// Each consumer notification is appended here in arrival order; ProcTest clears it in both SetUp
// and TearDown.
std::vector<Heard> gHeard;

namespace {

// The request clipped to the image, and the clip flags it earns.
struct Clip {
  int64_t x0, y0, w, h;
};

// Clamps a negative origin to 0 and cuts the far edges at the image size, working in int64 so x +
// width cannot overflow. Example: W = 4, x = -1, width = 6 gives x0 = 0, x1 = 5 cut to 4 with
// kClipWidthCut set, so w = 4.
Clip clipTo(SourceCell* s, CellAreaRequest* r) {
  const int64_t x0 = r->x < 0 ? 0 : r->x, y0 = r->y < 0 ? 0 : r->y;
  int64_t x1 = int64_t{r->x} + r->width, y1 = int64_t{r->y} + r->height;
  if (x1 > s->W) x1 = s->W, r->clip |= kClipWidthCut;
  if (y1 > s->H) y1 = s->H, r->clip |= kClipHeightCut;
  const int64_t w = x1 > x0 ? x1 - x0 : 0, h = y1 > y0 ? y1 - y0 : 0;
  if (!w || !h) r->clip |= kClipEmpty;
  return {x0, y0, w, h};
}

// Nothing returns 1 without touching the target. Own returns 2 with the block pointing into the
// image and its region set to the clip. Otherwise the clip is copied into the target's block; this
// returns 0 when there is no block or allocation fails.
int serve(Cell* cell, CellTarget* target, void* request) {
  auto* s = static_cast<SourceCell*>(cell);
  ++s->calls;
  if (s->mode == Serve::Nothing) return 1;
  // A null request stands for the whole image.
  CellAreaRequest whole{0, 0, 0, 0, s->W, s->H, 0};
  auto* r = static_cast<CellAreaRequest*>(request);
  s->sawNullRequest = !r;
  if (!r) r = &whole;
  s->last = *r;
  const Clip c = clipTo(s, r);
  if (s->mode == Serve::Own) {
    CellDataBlock& b = s->whole;
    b.data = const_cast<double*>(s->img);
    b.channels = s->channels;
    b.type = kDtFloat64;
    b.x0 = b.y0 = 0;
    b.fullW = s->W, b.fullH = s->H;
    b.regionX = static_cast<int32_t>(c.x0), b.regionY = static_cast<int32_t>(c.y0);
    b.regionW = static_cast<int32_t>(c.w), b.regionH = static_cast<int32_t>(c.h);
    b.ready = 1;
    target->block = &b;
    return 2;
  }
  CellDataBlock* b = target->block;
  if (!b || ImageBufferAlloc(b, static_cast<int32_t>(c.w), static_cast<int32_t>(c.h), 1) < kBlockNew) return 0;
  auto* out = static_cast<double*>(b->data);
  // The c.w > 0 test skips every row copy when the clip is empty.
  for (int64_t j = 0; c.w > 0 && j < c.h; ++j)
    std::memcpy(out + j * c.w, s->img + (c.y0 + j) * s->W + c.x0, sizeof(double) * c.w);
  b->x0 = static_cast<int32_t>(c.x0), b->y0 = static_cast<int32_t>(c.y0);
  b->fullW = static_cast<int32_t>(c.w), b->fullH = static_cast<int32_t>(c.h);
  b->regionX = b->regionY = 0;
  b->regionW = b->fullW, b->regionH = b->fullH;
  b->ready = 1;
  return 2;
}

uint32_t sourceQuery(Cell*, Cell* consumer) {
  // Without a consumer it reports float64; otherwise the consumer's accept decides, and a consumer
  // without one gets 0.
  if (!consumer) return kDtFloat64;
  return consumer->accept ? consumer->accept(consumer, kDtFloat64) : 0;
}

uint32_t consumerAccept(Cell* cell, uint32_t flags) {
  auto* c = static_cast<ConsumerCell*>(cell);
  if (c->offers) c->offers->push_back(flags);
  // The offer is accepted only when all its flags are in takes: with takes = A|B, offering A
  // returns A, but offering A|C returns 0.
  return (flags & c->takes) == flags ? flags : 0;
}

int consumerNotify(Cell* cell, DrawLayer*, const CellEvent* ev, int32_t level) {
  gHeard.push_back({cell, ev ? ev->code : CellEventCode::None, ev ? ev->value : 0.0, level});
  return 1;
}

// As a draw cell does: the port's layer becomes the live view's.
int takePort(Cell*, Port*) { return 1; }

int kindInit(DrawLayer*) { return 1; }
void noSlots(DrawLayer*) {}

}  // namespace

SourceCell* makeSource(Board* board, const std::vector<double>& img, int32_t W, int32_t H, Serve mode) {
  auto* s = new (__cell_alloc(sizeof(SourceCell))) SourceCell();
  s->type = kCellInput;
  s->process = serve;
  s->query = sourceQuery;
  // Only the pointer is kept, so the vector must outlive the cell.
  s->img = img.data();
  s->W = W, s->H = H;
  s->mode = mode;
  s->description.core.sizeX = W;
  s->description.core.sizeY = H;
  s->description.core.channels = 1;
  s->desc = &s->description;
  EXPECT_EQ(__cell_add(board, s), 1);
  return s;
}

CellDataBlock* pullFrom(void* user, CellAreaRequest* request) {
  auto* s = static_cast<SourceCell*>(user);
  CellTarget t{&s->own.block, nullptr};
  // The source's own block is the target; it is returned only when serve reports 2.
  return serve(s, &t, request) >= 2 ? t.block : nullptr;
}

ConsumerCell* makeConsumer(Board* board, uint32_t takes, bool withAccept) {
  auto* c = new (__cell_alloc(sizeof(ConsumerCell))) ConsumerCell();
  c->type = kCellDraw;
  c->takes = takes;
  c->accept = withAccept ? consumerAccept : nullptr;
  c->notify = consumerNotify;
  c->viewSwitch = takePort;
  EXPECT_EQ(__cell_add(board, c), 1);
  return c;
}

std::vector<double> ramp(int32_t W, int32_t H, double lo, double hi) {
  std::vector<double> v(size_t(W) * size_t(H));
  const double span = hi - lo;
  const double n = double(W) * H - 1;
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) v[size_t(j) * W + i] = lo - 0.1 * span + 1.2 * span * ((double(j) * W + i) / n);
  return v;
}

void ProcTest::SetUp() {
  saved_ = __graphServices();
  ProcCellsRegister();
  GraphDrawServices draw = __graphServices().draw;
  draw.layerKindInit = kindInit;
  draw.layerSlotsImage = noSlots;
  draw.layerSlotsGraph = noSlots;
  ASSERT_EQ(__graphServicesSet(draw), 1);
  gHeard.clear();
}

Connection* ProcTest::connection() {
  // The connection is made zeroed on first use and then reused.
  if (!conn_) conn_ = static_cast<Connection*>(std::calloc(1, sizeof(Connection)));
  return conn_;
}

void ProcTest::TearDown() {
  // A connection made during the test is added to the board before the board is freed.
  if (conn_) __connection_add(&board_.connections, conn_, "t");
  __board_free(&board_);
  __graphServicesSet(saved_);
  gHeard.clear();
}

}  // namespace proctest
