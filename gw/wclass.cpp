// The class sets: the built-in "Default" table, lookup and the class set in use.
#include "gw/wclass.h"

#include "gw/slider.h"

#include <algorithm>
#include <vector>

namespace {

// Sizes: "text" is -1 (from the text). Text buttons and frames centre their text; labels and
// edit fields start it a little inside.
constexpr uint32_t kLeftMiddle = 0x44000, kCentred = 0x48000;
constexpr gwClassMetrics kToggle{12, 12, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kLabel{-1, 18, 0, 0, kLeftMiddle, 2, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kEdit{-1, 14, 0, 0, kLeftMiddle, 3, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kFrame{-1, -1, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kPush14{-1, 14, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kSide14{14, -1, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kButton56{56, 14, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kButton14{-1, 14, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
// The buttons whose text starts at the left, 5.5 in, 2 up.
constexpr gwClassMetrics kButtonLeft{-1, 14, 0, 0, kLeftMiddle, 5.5f, 2, 0, 0, 0, 0};
constexpr gwClassMetrics kSliderH{-1, 7, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kSliderV{7, -1, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kThumbH{9, 14, 0, 0, kCentred, 0, 0, 0, 0, 0, 1};
constexpr gwClassMetrics kThumbV{14, 9, 0, 0, kCentred, 0, 0, 0, 0, 0, 1};

constexpr uint32_t kDefault = kGwColorClassDefault;

// One row: kind, style bits, align flags, size, colour fallback, painter.
constexpr gwClass row(uint32_t kind, uint32_t style, uint32_t align, const gwClassMetrics* m, uint32_t shade,
                      gWgtPaintFn painter, uint32_t extra = 0x20000000) {
  return gwClass{.kind = kind, .style = style, .align = align, .extraStyle = extra, .metrics = m,
                 .colorFallback = shade, .painter = painter};
}

// A slider: the track, and its thumb linked to it. Thumbs take no command (0x40000000): a press
// starts the drag. The drag axis is the thumb's first state word, the track's too: a press on
// the track moves the thumb there and drags it on.
constexpr gwClass slider(uint32_t kind, const gwClassMetrics* m, gWgtPaintFn paint, uint32_t axis,
                         const gwClass* thumb) {
  gwClass c = row(kind, 0x21F00000, 0x4, m, 0x04564C4C, paint);
  c.ops = &kGwSliderTrackOps;
  c.linked = thumb;
  c.state.dragFlags = axis;
  return c;
}
constexpr gwClass thumbRow(uint32_t kind, const gwClassMetrics* m, gWgtPaintFn paint, uint32_t axis) {
  gwClass c = row(kind, 0x60F00000, 0x4, m, 0x04625A5A, paint, 0xC0000000);
  c.ops = &kGwSliderThumbOps;
  c.state.dragFlags = axis;
  return c;
}
constexpr gwClass kThumbs[] = {
    thumbRow(0x3F, &kThumbH, gwThumbPaintH, 1), thumbRow(0x40, &kThumbH, gwThumbPaintH, 1),
    thumbRow(0x41, &kThumbH, gwThumbPaintH, 1), thumbRow(0x3C, &kThumbV, gwThumbPaintV, 2),
    thumbRow(0x3D, &kThumbV, gwThumbPaintV, 2), thumbRow(0x3E, &kThumbV, gwThumbPaintV, 2),
};

constexpr gwClass kBuiltin[] = {
    row(0x2, 0x22F00000, 0x1, &kToggle, 0x04564C4C, gwTogglePaint, 0x88001),
    row(0x3, 0x00040000, 0x8, &kLabel, 0x04212429, gwLabelPaint),
    row(0x4, 0x00040000, 0x8, &kLabel, 0x04212429, gwLabelBoxPaint),
    row(0x5, 0x00040000, 0x8, &kLabel, 0x04212429, gwLabelFillPaint),
    row(0x6, 0x22F00000, 0x801, &kEdit, 0x047F7C7E, gwEditPaint),
    row(0x10, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintColour),
    row(0x11, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintColour),
    row(0x12, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintToggle),
    row(0x13, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintToggle),
    row(0xE, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintEmpty),
    row(0xF, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintDefault),
    row(0x7, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintBase),
    row(0x8, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintBase),
    row(0x9, 0x00F00000, 0x103, &kPush14, 0x04564C4C, gwPushButtonPaint),
    row(0xA, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPushButtonPaint),
    row(0xC, 0x00F00000, 0x103, &kSide14, 0x04564C4C, gwPushButtonPaintSide),
    row(0xB, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPushButtonPaintSide),
    row(0x24, 0x21F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaint),
    row(0x25, 0x21F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaint),
    row(0x26, 0x28F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaint),
    row(0x28, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaint),
    row(0x29, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaint),
    row(0x2A, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaint),
    row(0x2B, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaintFlat),
    row(0x2C, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintFlat),
    row(0x2D, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintFlat),
    row(0x30, 0x21F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintSide),
    row(0x31, 0x21F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSide),
    row(0x32, 0x28F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSide),
    row(0x34, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaintSide),
    row(0x35, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintSide),
    row(0x36, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSide),
    row(0x37, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaintSideFlat),
    row(0x38, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintSideFlat),
    row(0x39, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSideFlat),
    slider(0x3F, &kSliderH, gwSliderPaintH, 1, &kThumbs[0]),
    slider(0x40, &kSliderH, gwSliderPaintH, 1, &kThumbs[1]),
    slider(0x41, &kSliderH, gwSliderPaintH, 1, &kThumbs[2]),
    slider(0x3C, &kSliderV, gwSliderPaintV, 2, &kThumbs[3]),
    slider(0x3D, &kSliderV, gwSliderPaintV, 2, &kThumbs[4]),
    slider(0x3E, &kSliderV, gwSliderPaintV, 2, &kThumbs[5]),
    gwClass{},
};

constexpr gwClass kEmpty[] = {gwClass{}};

constexpr gwClassScheme kScheme{&kGwDefaultScheme, gwWindowClearPaint, gwCaretPaint};

constexpr gwClassSet kSetBuiltin{kGwClassSetVersion, "Default", 1, &kScheme, kBuiltin};
constexpr gwClassSet kSet4{kGwClassSetVersion, "Default", 4, &kScheme, kEmpty};
constexpr gwClassSet kSet8{kGwClassSetVersion, "Default", 8, &kScheme, kEmpty};
constexpr gwClassSet kSet16{kGwClassSetVersion, "Default", 16, &kScheme, kEmpty};
constexpr const gwClassSet* kBuiltinSets[] = {&kSetBuiltin, &kSet4, &kSet8, &kSet16};

const gwClassSet* gCurrent = nullptr;

std::vector<const gwClassSet*>& registered() {
  static std::vector<const gwClassSet*> sets;
  return sets;
}

bool knownSet(const gwClassSet* set) {
  if (std::find(std::begin(kBuiltinSets), std::end(kBuiltinSets), set) != std::end(kBuiltinSets)) return true;
  const auto& r = registered();
  return std::find(r.begin(), r.end(), set) != r.end();
}

// A table is read only when a known set holds it (a chain's linked classes may point inside).
bool knownTable(const gwClass* table) {
  for (const gwClassSet* s : kBuiltinSets)
    if (s->classes == table) return true;
  for (const gwClassSet* s : registered())
    if (s->classes == table) return true;
  return false;
}

}  // namespace

const gwClassSet* gwClassSetByFlags(uint32_t flags) {
  if (flags & 8) return &kSet8;
  if (flags & 4) return &kSet4;
  if (flags & 16) return &kSet16;
  return &kSetBuiltin;
}

const gwClass* gwClassFind(const gwClass* table, uint32_t kind) {
  if (!table || !kind || !knownTable(table)) return nullptr;
  for (const gwClass* c = table; c->kind; ++c)
    if (c->kind == kind) return c;
  return nullptr;
}

const gwClassSet* gwClassSetCurrent() { return gCurrent ? gCurrent : gwClassSetByFlags(kGwClassFamilyDefault); }

int gwClassSetUse(const gwClassSet* set) {
  if (!set || !knownSet(set) || set->version != kGwClassSetVersion) return 0;
  gCurrent = set;
  return 1;
}

int gwClassSetRegister(const gwClassSet* set) {
  if (!set || !set->classes || !set->scheme) return 0;
  if (!knownSet(set)) registered().push_back(set);
  return 1;
}

void gwClassSetUnregister(const gwClassSet* set) {
  auto& r = registered();
  r.erase(std::remove(r.begin(), r.end(), set), r.end());
  if (gCurrent == set) gCurrent = nullptr;
}

void gwClassSetReset() { gCurrent = nullptr; }

const gwClass* gwClassLookup(uint32_t kind) {
  if (const gwClass* c = gwClassFind(gwClassSetCurrent()->classes, kind); c && c->painter) return c;
  return gwClassFind(gwClassSetByFlags(kGwClassFamilyDefault)->classes, kind);
}

gWgtPaintFn gwClassDefaultPainter(uint32_t kind) {
  const gwClass* c = gwClassFind(gwClassSetByFlags(kGwClassFamilyDefault)->classes, kind);
  return c ? c->painter : nullptr;
}
