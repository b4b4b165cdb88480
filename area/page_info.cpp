// The information page: how many streams and sources the board holds, the current project,
// source and stream with their step buttons, and what the current stream's input is: its
// element type, kind and sizes as the header gave them and as the input cell reads them.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "graph/board.h"
#include "app/panel/gui.h"
#include "area/gridinfo.h"
#include "area/page.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "util/dtype.h"
#include "util/name_marks.h"

namespace {

using namespace areapage;

// file-local: this page's tab title
constexpr const char* kTitle = "I";
constexpr const char* kUnknown = "unknow";
constexpr const char* kNoInfo = " -";
constexpr int kTextSize = 260;  // one scratch line, as the other pages' texts
constexpr float kColumn = 100.0f;  // the full-width read-outs'
// Two numbers, two step buttons (10 wide in a frame of 1) and three gaps of 4 fill the column.
constexpr float kStepperNumber = (kColumn - 2.0f * 12.0f - 3.0f * 4.0f) / 2.0f;

gWgt* wgt(gui* g, int i) { return g && g->widgets ? g->widgets[i] : nullptr; }

void label(gwWindow* win, const char* t) { put(win, {.kind = kGwKindLabel, .text = t, .align = kGwAlignLabel}); }

gWgt* number(gwWindow* win, float width, const char* t) {
  return put(win, {.kind = kGwKindLabelBox, .width = width, .text = t, .align = kGwAlignNumber});
}

gWgt* line(gwWindow* win, float width, const char* t) {
  return put(win, {.kind = kGwKindLabelBox, .width = width, .text = t, .align = kGwAlignText});
}

// A read-out redrawn alone paints one pixel past its box, over the line the page's frame draws
// beside it: once the page's texts are written, the frame is drawn again after them.
class FrameAfter {
 public:
  explicit FrameAfter(gui* g) : g_(g) { ++depth_; }
  ~FrameAfter() {
    if (--depth_ == 0 && redrawn_) {
      redrawn_ = false;
      __gui_frame_redraw(g_);
    }
  }
  FrameAfter(const FrameAfter&) = delete;
  FrameAfter& operator=(const FrameAfter&) = delete;
  static void written(bool redrawn) { redrawn_ = redrawn_ || redrawn; }

 private:
  gui* g_;
  static inline int depth_ = 0;
  static inline bool redrawn_ = false;
};

void say(gWgt* w, const char* s) { FrameAfter::written(text(w, s)); }

// Written whole: a number cut to a few characters would read as another one.
void count(gWgt* w, int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", n);
  say(w, buf);
}

void block(gui* g, int first, int last, int on) {
  for (int i = first; i <= last; ++i) shown(wgt(g, i), on);
}

CellIO* inputOf(Stream* s) {
  CellIO* io = s ? __cell_io(s->input) : nullptr;
  return io && io->type == kIoModeInput ? io : nullptr;
}

bool copied(const CellIO* io) { return io->in.file && io->in.file->temporary; }

// Kind name, "." when there was one, the channels, "." and the last name.
void kindLine(DataTypeCode type, int32_t channels, const char* last, char* out, size_t size) {
  char kind[kDtypeNameSize] = {};
  __dtypeKindName(type, kind);
  std::snprintf(out, size, "%s%s%d.%s", kind, kind[0] ? "." : "", channels ? channels : 1, last ? last : "");
}

Board* boardOf(gui* g) {
  CellDrawArea* a = __drawAreaOfPage(g);
  return a ? a->board : nullptr;
}

int bankStep(gui* g, int next) {
  Board* b = boardOf(g);
  if (!b) return 0;
  if (next ? b->bankIndex != b->bankCount : b->bankIndex > 1) __board_bankSelect(b, next ? 1 : -1, 1);
  return 1;
}

int cltStep(gui* g, int next) {
  Board* b = boardOf(g);
  Bank* k = b ? b->bank : nullptr;
  if (!k || !k->clt) return 0;
  if (next ? k->cltIndex != k->cltCount : k->cltIndex > 1) __bank_cltSelect(k, next ? 1 : -1, 1);
  return 1;
}

int streamStep(gui* g, int next) {
  Board* b = boardOf(g);
  Clt* c = b && b->bank ? b->bank->clt : nullptr;
  if (!c) return 0;
  if (next ? c->streamIndex != c->streamCount : c->streamIndex > 1) __clt_streamSelect(c, next ? 1 : -1, 1);
  return 1;
}

template <int (*fn)(gui*, int), int next>
int stepCb(gWgt*, void* u) {
  return fn(static_cast<gui*>(u), next);
}

}  // namespace

void __drawInfoPageCreate(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  if (__xstrLen(g->title) == 0) __xstrAssign(&g->title, kTitle);
  gwGrpFlagsSet(win, 17);
  gwGrpSpacingXSet(win, 4.0f);
  gwGrpSpacingYSet(win, 2.0f);
  label(win, "LOADED:");
  w[kInfoLoaded] = number(win, 30.0f, "0");
  rowEnd(win);
  label(win, "SRC:");
  w[kInfoSources] = number(win, 30.0f, "0");
  rowEnd(win);
  w[kInfoName] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  w[kInfoType] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  // The read-outs take the column's width: narrower, they cut "XY: 4000 x 3000", and beside
  // the kind line "[Grey]" ran out of the column under the draw area.
  w[kInfoLine] = line(win, kColumn, " ");
  rowEnd(win);
  w[kInfoGrey] = line(win, kColumn, kInfoGreyText);
  rowEnd(win);
  w[kInfoSizes] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  w[kInfoCopy] = line(win, kColumn, kInfoOriginal);
  rowEnd(win);
  w[kInfoHdrLine] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  w[kInfoHdrSizes] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  w[kInfoHdrType] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  // The read-out under its label, as the counters below: beside it, the column's width ran the
  // row out of the column, under the draw area.
  w[kInfoPack] = put(win, {.kind = kGwKindLabel, .text = "Pack:", .align = kGwAlignLabel});
  rowEnd(win);
  w[kInfoPackText] = line(win, kColumn, kInfoNone);
  rowEnd(win);
  w[kInfoHdrItem4] = line(win, 90.0f, kInfoGreyText);
  rowEnd(win);
  struct Stepper {
    const char* caption;
    int count, index, prev, next;
    int (*back)(gWgt*, void*);
    int (*forth)(gWgt*, void*);
  };
  const Stepper steppers[] = {
      {"PROJECT:", kInfoBanks, kInfoBank, kInfoBankPrev, kInfoBankNext, stepCb<bankStep, 0>, stepCb<bankStep, 1>},
      {"URL COUNT:", kInfoClts, kInfoClt, kInfoCltPrev, kInfoCltNext, stepCb<cltStep, 0>, stepCb<cltStep, 1>},
      {"STREAM(S):", kInfoStreams, kInfoStream, kInfoStreamPrev, kInfoStreamNext, stepCb<streamStep, 0>,
       stepCb<streamStep, 1>},
  };
  for (const Stepper& s : steppers) {
    label(win, s.caption);
    rowEnd(win);
    w[s.count] = number(win, kStepperNumber, "0");
    w[s.index] = number(win, kStepperNumber, "0");
    w[s.prev] = step(win, kStepBack, g, s.back);
    w[s.next] = step(win, kStepNext, g, s.forth);
    rowEnd(win);
  }
  label(win, "FRAME(S):");
  rowEnd(win);
  w[kInfoFrames] = number(win, kColumn, "0");
  rowEnd(win);
}

void __drawInfoPageUpdate(gwWindow*, guiCtrl* ctrl, gui* g, int32_t) {
  CellDrawArea* a = __cell_draw_area_of(ctrl ? ctrl->cell : nullptr);
  if (a && g && g->widgets) __drawInfoShow(a->board, g);
}

void __drawInfoPageRefresh(CellDrawArea* a) {
  if (gui* g = __drawAreaPage(a, kPageInfo)) __drawInfoShow(a->board, g);
}

void __drawInfoCurrentShow(CellDrawArea* a) {
  gui* g = __drawAreaPage(a, kPageInfo);
  if (g && a->current) __drawInfoFill(a->current->stream, g);
}

void __drawInfoFramesShow(CellDrawArea* a) {
  gui* g = __drawAreaPage(a, kPageInfo);
  const FrameAfter frame(g);
  Board* b = a ? a->board : nullptr;
  Clt* c = b && b->bank ? b->bank->clt : nullptr;
  if (CellIO* io = g && c ? inputOf(c->stream) : nullptr) count(wgt(g, kInfoFrames), io->in.desc.core.frames);
}

// The board's counts: streams, sources and banks.
static void __drawInfoCountsShow(Board* b, gui* g) {
  const FrameAfter frame(g);
  count(wgt(g, kInfoLoaded), __board_streamCount(b));
  count(wgt(g, kInfoSources), __board_cltCount(b));
  count(wgt(g, kInfoBanks), b->bankCount);
}

// The current source of the board's current bank (both must exist): its name, its current
// stream's block, the bank's index and the source's stream count and index.
static void __drawInfoSourceShow(Board* b, gui* g) {
  const FrameAfter frame(g);
  Clt* c = b->bank->clt;
  const char* url = c->url.text.c_str();
  const size_t len = url ? std::strlen(url) : 0;
  say(wgt(g, kInfoName),
      len ? __nameMarked(url + (c->url.nameOffset <= len ? c->url.nameOffset : 0)).c_str() : kInfoNone);
  __drawInfoFill(c->stream, g);
  count(wgt(g, kInfoBank), b->bankIndex);
  count(wgt(g, kInfoStreams), c->streamCount);
  count(wgt(g, kInfoStream), c->streamIndex);
}

void __drawInfoShow(Board* b, gui* g) {
  if (!g || !g->widgets) return;
  const FrameAfter frame(g);
  Bank* k = b ? b->bank : nullptr;
  Clt* c = k ? k->clt : nullptr;
  if (!c) {
    block(g, kInfoHdrLine, kInfoSizes, 0);
    // The closed sources' last name would read as one still loaded.
    say(wgt(g, kInfoName), kInfoNone);
    if (g->window) g->window->repaint = kGwRedrawWhole;
    for (int i : {kInfoLoaded, kInfoSources, kInfoBanks, kInfoClts, kInfoClt, kInfoBank, kInfoStreams, kInfoStream,
                  kInfoFrames})
      say(wgt(g, i), "0");
    return;
  }
  __drawInfoCountsShow(b, g);
  __drawInfoSourceShow(b, g);
  count(wgt(g, kInfoClts), k->cltCount);
  count(wgt(g, kInfoClt), k->cltIndex);
  if (CellIO* io = inputOf(c->stream)) count(wgt(g, kInfoFrames), io->in.desc.core.frames);
}

void __drawInfoFill(Stream* s, gui* g) {
  if (!g || !g->widgets) return;
  const FrameAfter frame(g);
  CellIO* io = inputOf(s);
  if (!io) {
    block(g, kInfoHdrLine, kInfoSizes, 0);
    return;
  }
  char buf[kTextSize];
  FrmHeader* h = io->in.header;
  const IOFormatIface* f = io->in.format;
  const bool header = h && ((f && f->info) || copied(io));
  block(g, kInfoHdrLine, kInfoHdrItem4, header ? 1 : 0);
  if (header) {
    __dtypeName(h->type, h->bits, buf);
    say(wgt(g, kInfoHdrType), buf);
    buf[0] = 0;
    say(wgt(g, kInfoPackText), !f || !f->info ? kNoInfo : __frm_InfoTextGet(f, h, 1, buf, sizeof buf) ? buf : kUnknown);
    buf[0] = 0;
    if (!__frm_InfoTextGet(f, h, 2, buf, sizeof buf))
      kindLine(h->type, h->channels, __frm_KindNameGet(s), buf, sizeof buf);
    say(wgt(g, kInfoHdrLine), buf);
    __drawInfoSizesText(h->sizeX, h->sizeY, buf, sizeof buf);
    say(wgt(g, kInfoHdrSizes), buf);
    buf[0] = 0;
    __frm_InfoTextGet(f, h, 4, buf, sizeof buf);
    say(wgt(g, kInfoHdrItem4), buf);
  }
  const FrmDescCore& d = io->in.desc.core;
  block(g, kInfoCopy, kInfoSizes, 1);
  __dtypeName(d.type, d.bits, buf);
  say(wgt(g, kInfoType), buf);
  kindLine(d.type, d.channels, __frm_DescKindNameGet(s), buf, sizeof buf);
  say(wgt(g, kInfoLine), buf);
  const bool pixel = d.type & kDtPixel;
  if (d.sizeY >= 1 || pixel)
    std::snprintf(buf, sizeof buf, "XY: %d x %d", d.sizeX, d.sizeY);
  else
    std::snprintf(buf, sizeof buf, "X: %d", d.sizeX);
  say(wgt(g, kInfoSizes), buf);
  say(wgt(g, kInfoGrey), pixel ? kInfoGreyText : "");
  say(wgt(g, kInfoCopy), copied(io) ? kInfoCopyData : kInfoOriginal);
}
