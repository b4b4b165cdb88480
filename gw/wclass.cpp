// The class sets: the built-in "Default" table, lookup and the class set in use.
#include "gw/wclass.h"

#include "gw/slider.h"
#include "gw/wkind.h"

#include <algorithm>
#include <vector>

namespace {

// Sizes: "text" is -1 (from the text). A class's place for the text fills only a widget that names
// no part of its place group: labels and edit fields start their text a little inside, toggles
// and sliders centre it. Buttons and frames name a part with their flags (0x100), so none is
// given: their widgets say where their text goes.
constexpr uint32_t kLeftMiddle = kGwAlignTextMiddle | kGwAlignTextLeft;
constexpr uint32_t kCentred = kGwAlignTextMiddle | kGwAlignTextCentreX;
constexpr gwClassMetrics kToggle{12, 12, 0, 0, kCentred, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kLabel{-1, 18, 0, 0, kLeftMiddle, 2, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kEdit{-1, 14, 0, 0, kLeftMiddle, 3, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kFrame{-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kPush14{-1, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kSide14{14, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kButton56{56, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr gwClassMetrics kButton14{-1, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The buttons whose text, when they name no offsets, starts 5.5 in and 2 up.
constexpr gwClassMetrics kButtonLeft{-1, 14, 0, 0, 0, 5.5f, 2, 0, 0, 0, 0};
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

// A slider: the track, and its thumb linked to it. The drag axis is the thumb's first state
// word. The thumb has no command: a press on it leaves it where it is and the moves drag it.
// A press on the track moves the thumb there; the track's mouse operation, which alone makes
// its pointer moves come to it, drags the thumb on.
constexpr gwClass slider(uint32_t kind, const gwClassMetrics* m, gWgtPaintFn paint, const gwClass* thumb) {
  gwClass c = row(kind, 0x21F00000, 0x4, m, 0x04564C4C, paint);
  c.ops = &kGwSliderTrackOps;
  c.linked = thumb;
  return c;
}
constexpr gwClass thumbRow(uint32_t kind, const gwClassMetrics* m, gWgtPaintFn paint, uint32_t axis) {
  gwClass c = row(kind, 0x20F00000, 0x4, m, 0x04625A5A, paint, 0xC0000000);
  c.ops = &kGwSliderThumbOps;
  c.state.dragFlags = axis;
  return c;
}
constexpr gwClass kThumbs[] = {
    thumbRow(kGwKindSliderH1, &kThumbH, gwThumbPaintH, 1), thumbRow(kGwKindSliderH2, &kThumbH, gwThumbPaintH, 1),
    thumbRow(kGwKindSliderH3, &kThumbH, gwThumbPaintH, 1), thumbRow(kGwKindSliderV1, &kThumbV, gwThumbPaintV, 2),
    thumbRow(kGwKindSliderV2, &kThumbV, gwThumbPaintV, 2), thumbRow(kGwKindSliderV3, &kThumbV, gwThumbPaintV, 2),
};

constexpr gwClass kBuiltin[] = {
    row(kGwKindGroup, 0x22F00000, 0x1, &kToggle, 0x04564C4C, gwTogglePaint, 0x88001),
    row(kGwKindLabel, 0x00040000, 0x8, &kLabel, 0x04212429, gwLabelPaint),
    row(kGwKindLabelBox, 0x00040000, 0x8, &kLabel, 0x04212429, gwLabelBoxPaint),
    row(kGwKindLabelFill, 0x00040000, 0x8, &kLabel, 0x04212429, gwLabelFillPaint),
    row(kGwKindEdit, 0x22F00000, 0x801, &kEdit, 0x047F7C7E, gwEditPaint),
    row(kGwKindPanelFrameColour, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintColour),
    row(kGwKindFrameColour, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintColour),
    row(kGwKindPanelFrameToggle, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintToggle),
    row(kGwKindFrameToggle, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintToggle),
    row(kGwKindPanelFrameEmpty, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintEmpty),
    row(kGwKindFrameDefault, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintDefault),
    row(kGwKindPanelFrameBase, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPanelFramePaintBase),
    row(kGwKindFrameBase, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwFramePaintBase),
    row(kGwKindPushButton, 0x00F00000, 0x103, &kPush14, 0x04564C4C, gwPushButtonPaint),
    row(kGwKindPushButtonBox, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPushButtonPaint),
    row(kGwKindPushButtonSide, 0x00F00000, 0x103, &kSide14, 0x04564C4C, gwPushButtonPaintSide),
    row(kGwKindPushButtonSideBox, 0x00F00000, 0x103, &kFrame, 0x04564C4C, gwPushButtonPaintSide),
    row(kGwKindTextButtonWide, 0x21F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaint),
    row(kGwKindTextButton, 0x21F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaint),
    row(kGwKindTextButtonRepeat, 0x28F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaint),
    row(kGwKindTextToggleLeft, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaint),
    row(kGwKindTextToggleWide, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaint),
    row(kGwKindTextToggle, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaint),
    row(kGwKindFlatToggleLeft, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaintFlat),
    row(kGwKindFlatToggleWide, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintFlat),
    row(kGwKindFlatToggle, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintFlat),
    row(kGwKindSideButtonWide, 0x21F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintSide),
    row(kGwKindSideButton, 0x21F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSide),
    row(kGwKindSideButtonRepeat, 0x28F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSide),
    row(kGwKindSideToggleLeft, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaintSide),
    row(kGwKindSideToggleWide, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintSide),
    row(kGwKindSideToggle, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSide),
    row(kGwKindSideFlatToggleLeft, 0x22F00000, 0x103, &kButtonLeft, 0x04625A5A, gwTextButtonPaintSideFlat),
    row(kGwKindSideFlatToggleWide, 0x22F00000, 0x103, &kButton56, 0x04625A5A, gwTextButtonPaintSideFlat),
    row(kGwKindSideFlatToggle, 0x22F00000, 0x103, &kButton14, 0x04625A5A, gwTextButtonPaintSideFlat),
    slider(kGwKindSliderH1, &kSliderH, gwSliderPaintH, &kThumbs[0]),
    slider(kGwKindSliderH2, &kSliderH, gwSliderPaintH, &kThumbs[1]),
    slider(kGwKindSliderH3, &kSliderH, gwSliderPaintH, &kThumbs[2]),
    slider(kGwKindSliderV1, &kSliderV, gwSliderPaintV, &kThumbs[3]),
    slider(kGwKindSliderV2, &kSliderV, gwSliderPaintV, &kThumbs[4]),
    slider(kGwKindSliderV3, &kSliderV, gwSliderPaintV, &kThumbs[5]),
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
