// The sky coordinates of a saved processed picture, on the road a save takes: a FITS source
// read by the program's reader, the geometry set as the processing page sets it, the picture
// laid out as the view lays it out (its size, the centre of a turn), the convertor's geometry
// stage resampling the source for the writer, the map the convertor gives the save, and the
// FITS writer. astropy.wcs reads each saved file against its source; fitsverify reads it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "flow/workbuf.h"
#include "graph/board.h"
#include "graph/services.h"
#include "io/collect.h"
#include "io/formats/readers.h"
#include "io/output.h"
#include "io/registry.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_panel.h"
#include "proc/cell/proc_cells.h"
#include "support_run.h"
#include "support_tmpdir.h"
#include "view/imagegeom.h"

namespace {

// Stands in for the input cell: the source's values for the area a pull asks for. The board
// frees its cells without their destructors: the values belong to the test.
struct ValuesCell : Cell {
  const double* values = nullptr;
  int32_t W = 0, H = 0;
};

int serveValues(Cell* cell, CellTarget* target, void* request) {
  auto* s = static_cast<ValuesCell*>(cell);
  auto* r = static_cast<CellAreaRequest*>(request);
  CellDataBlock* b = target ? target->block : nullptr;
  if (!r || !b) return 0;
  const int32_t x0 = std::max(r->x, 0), y0 = std::max(r->y, 0);
  const int32_t x1 = std::min(r->x + r->width, s->W), y1 = std::min(r->y + r->height, s->H);
  if (x1 <= x0 || y1 <= y0 || ImageBufferAlloc(b, x1 - x0, y1 - y0, 1) < kBlockNew) return 0;
  auto* out = static_cast<double*>(b->data);
  for (int32_t j = y0; j < y1; ++j)
    std::memcpy(out + size_t(j - y0) * (x1 - x0), s->values + size_t(j) * s->W + x0, sizeof(double) * (x1 - x0));
  b->x0 = x0, b->y0 = y0;
  b->fullW = x1 - x0, b->fullH = y1 - y0;
  b->regionX = b->regionY = 0;
  b->regionW = b->fullW, b->regionH = b->fullH;
  b->ready = 1;
  return 2;
}

// The writing cell's pull of the convertor, into a block of its own.
struct Pull {
  Cell* conv = nullptr;
  CellDataBlock block;
  CellTarget target{&block, nullptr};
  static int fetch(void* context, CellAreaRequest* request, CellDataBlock** out) {
    auto* p = static_cast<Pull*>(context);
    p->target.block = &p->block;
    const int r = p->conv->process(p->conv, &p->target, request);
    if (r >= 2) *out = p->target.block;
    return r;
  }
};

// A geometry as the processing page makes it.
struct Geometry {
  const char* name;
  bool flipX, flipY;
  double angle;
  double scaleX, scaleY;
  uint32_t order;  // 1 "Scale->Rotate", 0 "Rotate->Scale"
};

class WcsSave : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = __graphServices();
    ProcCellsRegister();
    if (!IOFormatCount()) IOFormatInit();
    int rc = -1;
    zolktest::runCapture(peer() + " make " + dir_.path(), &rc);
    ASSERT_EQ(rc, 0);
  }
  void TearDown() override {
    __board_free(&board_);
    __graphServicesSet(saved_);
  }
  static std::string peer() {
    return std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/view/wcs_save_peer.py";
  }

  // Saves `source` processed by the geometry as FITS; the peer's verdict.
  std::string saveChecked(const std::string& source, const Geometry& geom) {
    const std::string src = dir_.path() + "/" + source;
    std::vector<IODataSet> sets;
    if (__io_ProbeRead(src.c_str(), nullptr, 0, &sets) < kIoDone || sets.size() != 1) return "not read";
    IODataSet& set = sets[0];
    auto* input = new (__cell_alloc(sizeof(ValuesCell))) ValuesCell();
    input->type = kCellInput;
    input->process = serveValues;
    input->W = set.desc.core.sizeX, input->H = set.desc.core.sizeY;
    input->desc = &set.desc;
    frames_.emplace_back();
    __io_FrameReadF64(set, 0, &frames_.back());
    input->values = frames_.back().data();
    EXPECT_EQ(__cell_add(&board_, input), 1);
    Cell* conv = __cell_conv_create(&board_, &stream_);
    conv->source = input;
    stream_.filter = 1;
    CellConv* c = __cell_conv_of(conv);
    // The page's buttons and fields; "Link" off, so that each scale is the one typed.
    c->filter.link = 0;
    c->geom.order = geom.order;
    c->geom.flipX = geom.flipX, c->geom.flipY = geom.flipY;
    __geom_flip_apply(&c->geom);
    __conv_panel_angle_enter(conv, geom.angle);
    __conv_panel_scale_enter(conv, 0, geom.scaleX);
    __conv_panel_scale_enter(conv, 1, geom.scaleY);
    // The view's layout: the picture's size, and where the stages find the turn's centre.
    ImageGeometry layout{};
    layout.head.geometry = &c->geom;
    __drawImageGeometry(&layout, input->W, input->H);

    Pull pull;
    pull.conv = conv;
    IOWriteCell cell;
    cell.source = IOWriteSource{Pull::fetch, &pull, kDtFloat64, 1, 8, layout.shownW, layout.shownH};
    IOWriteJob job;
    job.sourceDesc = &set.desc;
    job.sourceHeader = set.header;
    job.cell = &cell;
    job.outType = kDtInt32 | kDtSwapped;
    job.conv.channels = 1;
    job.conv.scale = 1.0;
    job.srcWidth = layout.shownW, job.srcHeight = layout.shownH;
    __output_JobWhole(&job);
    job.mapped = __cell_conv_pixel_map(conv, &job.pixelMap) != 0;
    EXPECT_TRUE(job.mapped);
    const std::string out = dir_.path() + "/" + geom.name + "_" + source;
    const int written = __frm_WriteFits(&job, out.c_str());
    __output_CellFree(&cell);
    __BlockFreeClear(&pull.block);
    for (IODataSet& s : sets) __io_DataSetFree(&s);
    if (written != kIoDone) return "not written";
    const PixelMap& m = job.pixelMap;
    std::string args;
    for (const double v : {m.xx, m.xy, m.x0, m.yx, m.yy, m.y0}) {
      char exact[32];
      std::snprintf(exact, sizeof exact, " %.17g", v);
      args += exact;
    }
    int rc = -1;
    const std::string verdict = zolktest::runCapture(peer() + " check " + src + " " + out + args, &rc);
    EXPECT_EQ(rc, 0) << verdict;
    const std::string verify = zolktest::runCapture("fitsverify -q " + out + " 2>&1", &rc);
    EXPECT_TRUE(verify.rfind("verification OK", 0) == 0 && verify.find("warning") == std::string::npos) << verify;
    leftOut_ = job.cardsLeftOut;
    return verdict;
  }

  zolktest::TempDir dir_;
  Board board_{};
  Stream stream_{};
  GraphServices saved_{};
  std::string leftOut_;
  std::deque<std::vector<double>> frames_;
};

constexpr Geometry kFlipV{"flipv", false, true, 0, 1, 1, 1};
constexpr Geometry kGeometries[] = {
    kFlipV,
    {"turn90", false, false, 90, 1, 1, 1},
    {"turn30", false, false, 30, 1, 1, 1},
    {"scale2", false, false, 0, 2, 2, 1},
    {"fliph_turn-30_scale1.5x0.75_rs", true, false, -30, 1.5, 0.75, 0},
};

// Flipped, turned by 90 and by 30 degrees, scaled by 2 and all at once: every saved pixel holds
// the source pixel its position maps to, and each coordinate system (a CD matrix, PC with
// CDELT in an alternate one, CDELT with CROTA2) gives it the world coordinates of that position.
TEST_F(WcsSave, EveryPixelKeepsItsSkyCoordinates) {
  std::string want, got;
  for (const char* source : {"cd.fits", "crota.fits"}) {
    for (const Geometry& g : kGeometries) {
      SCOPED_TRACE(std::string(source) + " " + g.name);
      want += std::string(g.name) + "_" + source + " ok\n";
      got += saveChecked(source, g);
      EXPECT_EQ(leftOut_, "");
    }
  }
  EXPECT_EQ(got, want);
}

// SIP polynomials do not follow a flip: the saved file leaves them out, its types no longer
// claim them, and a HISTORY card and the save's note say so; the linear part still fits.
TEST_F(WcsSave, SipPolynomialsAreLeftOutAndSaidSo) {
  EXPECT_EQ(saveChecked("sip.fits", kFlipV), "flipv_sip.fits ok\n");
  EXPECT_EQ(leftOut_, "SIP distortion (A_*, B_*, AP_*, BP_*: 8 cards)");
}

}  // namespace
