/*
 * Builds the view tests' fixtures. A bitmap source cell's process callback copies the requested,
 * possibly reduced, area of its pixel vector into the target block; a curve source only answers
 * type queries. ViewRig registers the views, owns a board and a connection, and restores the graph
 * services it found. NullWindowTest brings up the null platform and toolkit with one open window,
 * and drops the rig before shutting them down.
 */
#include "support_view.h"
#include "plat/platform.h"
#include "gw/window.h"
#include "gw/gw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graph/services.h"
#include "flow/workbuf.h"
#include "util/block.h"
#include "view/register.h"

namespace viewtest {

namespace {

// Returns 0 for a missing request, target or block, 1 for an area wholly outside the bitmap, -1
// when the buffer cannot be allocated, and 3 once the block is filled.
int sourceProcess(Cell* cell, CellTarget* target, void* request) {
  auto* s = static_cast<BitmapSource*>(cell);
  auto* r = static_cast<CellAreaRequest*>(request);
  if (!r || !target || !target->block) return 0;
  ++s->pulls;
  s->last = *r;
  // A reduced request counts cells of step x step pixels; each takes the cell's middle pixel.
  const int32_t kx = std::max(r->stepX, 1), ky = std::max(r->stepY, 1);
  // Counts the reduced cells whose middle pixel lies inside the bitmap: w=10, step 4 gives
  // (10-2+3)/4 = 2, middles at columns 2 and 6; with step 1 it is w itself.
  const int32_t cw = (s->w - kx / 2 + kx - 1) / kx, ch = (s->h - ky / 2 + ky - 1) / ky;
  // Both corners are clamped into the cell grid, so a request reaching past the edge yields only
  // its overlap.
  const int32_t x0 = std::clamp(r->x, 0, cw), y0 = std::clamp(r->y, 0, ch);
  const int32_t x1 = std::clamp(r->x + r->width, 0, cw), y1 = std::clamp(r->y + r->height, 0, ch);
  const int32_t size[2] = {x1 - x0, y1 - y0};
  if (size[0] <= 0 || size[1] <= 0) return 1;
  CellDataBlock* b = target->block;
  if (BitmapBufferAlloc(b, size, s->wide) <= 0) return -1;
  // 3 bytes a pixel, 6 when wide, matching the row layout of pixels.
  const size_t bpp = s->wide ? 6 : 3;
  for (int32_t y = 0; y < size[1]; ++y)
    for (int32_t x = 0; x < size[0]; ++x)
      std::memcpy(static_cast<uint8_t*>(b->data) + y * b->pitch + x * bpp,
                  s->pixels.data() + (((y0 + y) * ky + ky / 2) * size_t(s->w) + (x0 + x) * kx + kx / 2) * bpp, bpp);
  // The block records where it lies in the grid and at which step, and its full size is the size
  // copied.
  b->x0 = x0;
  b->y0 = y0;
  b->stepX = kx;
  b->stepY = ky;
  b->regionX = b->regionY = 0;
  b->fullW = size[0];
  b->fullH = size[1];
  b->ready = 1;
  return 3;
}

uint32_t sourceQuery(Cell* cell, Cell* consumer) {
  auto* s = static_cast<BitmapSource*>(cell);
  const uint32_t type = s->wide ? 0x405200 : 0x403200;
  // Without a consumer, or one with no accept callback, the bare type is returned.
  return consumer && consumer->accept ? consumer->accept(consumer, type) : type;
}

uint32_t curveQuery(Cell*, Cell* consumer) {
  return consumer && consumer->accept ? consumer->accept(consumer, 0x100000) : 0x100000;
}

// Only the destructor runs, releasing the pixel vector of the object placed by makeSource.
void sourceDestroy(Cell* cell) { static_cast<BitmapSource*>(cell)->~BitmapSource(); }

}  // namespace

std::vector<uint8_t> gradient(int32_t w, int32_t h) {
  std::vector<uint8_t> px(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 3];
      // The cast keeps the low 8 bits: x=70, y=0 gives 280, stored as 24.
      p[0] = static_cast<uint8_t>(x * 4 + y * 3);
      p[1] = static_cast<uint8_t>(255 - p[0]);
      p[2] = static_cast<uint8_t>(y);
    }
  return px;
}

BitmapSource* makeSource(Board* board, std::vector<uint8_t> pixels, int32_t w, int32_t h, uint32_t wide) {
  void* mem = __cell_alloc(sizeof(BitmapSource));
  // Placement new constructs the vector and the defaulted members in the memory from __cell_alloc.
  auto* s = new (mem) BitmapSource();
  s->type = kCellBitmap;
  s->process = sourceProcess;
  s->query = sourceQuery;
  s->destroy = sourceDestroy;
  s->pixels = std::move(pixels);
  s->w = w;
  s->h = h;
  s->wide = wide;
  s->description.core.sizeX = w;
  s->description.core.sizeY = h;
  s->desc = &s->description;
  // EXPECT rather than ASSERT, so the source is still returned when adding fails.
  EXPECT_EQ(__cell_add(board, s), 1);
  return s;
}

Cell* makeCurveSource(Board* board) {
  auto* c = static_cast<Cell*>(__cell_alloc(sizeof(Cell)));
  c->type = kCellSlice;
  c->query = curveQuery;
  EXPECT_EQ(__cell_add(board, c), 1);
  return c;
}

// The services are copied before DrawViewRegister, so the destructor can restore the ones in force
// before.
ViewRig::ViewRig() : saved_(__graphServices()) {
  DrawViewRegister();
  conn = static_cast<Connection*>(std::calloc(1, sizeof(Connection)));
}

ViewRig::~ViewRig() {
  // A null connection is skipped; otherwise it is added to the board before the board is freed.
  if (conn) __connection_add(&board.connections, conn, "t");
  __board_free(&board);
  __graphServicesSet(saved_);
}

Port* ViewRig::port(CellDraw* cell, Cell* source, uint32_t disabled) {
  if (source && !source->stream) source->stream = &stream;
  return __port_createAndPinAdd(conn, nullptr, source, cell, disabled);
}

void NullWindowTest::SetUp() {
  ASSERT_EQ(plat::init(plat::kBackendNull), 1);
  ASSERT_NE(gwInit(nullptr), nullptr);
  win_ = gwWindowCreate(0, 0, 400, 300, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_NE(win_, nullptr);
  ASSERT_EQ(gwWindowOpen(win_, "view", kGwStyleShown), 1);
}

void NullWindowTest::TearDown() {
  // The rig goes first so its board is freed while the toolkit and platform are still up.
  rig_.reset();
  gwExit();
  plat::shutdown();
}

}  // namespace viewtest
