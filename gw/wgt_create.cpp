// Widget creation: descriptors become items, classes complete them, and each class of a chain
// makes one widget, placed into the window's current layout group. The registry of live
// widgets, and the setters that act on the widget made last.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/state.h"
#include "gw/text.h"
#include "gw/wclass.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

constexpr const char* kMsgWgtAddException = "gWgtAdd(), exeption...";
constexpr const char* kMsgCheckArrayException = "__gWgt_check_array(): exeption...";
// Bounds how many classes gWgtAdd follows through the linked chain, so a chain whose links come
// back round stops after 1024 attempts.
constexpr int kMaxChain = 1024;
constexpr float kNoClassSize = 15.0f;
constexpr float kGroupSize = 15.0f;
constexpr uint32_t kGroupFrameMask = 0x77000000u;
constexpr uint32_t kGroupFrameDefault = 0x22000000u;
constexpr uint32_t kCustomKind = kGwKindCustom;
// A size taken from the text keeps this much room around it.
constexpr float kTextPadX = 3.0f, kTextPadY = 1.0f;

// Live widgets: a pointer is a widget only while the registry holds it.
std::unordered_set<const gWgt*> gLive;
// The style bits added to / removed from new widgets of windows without a layout state.
uint32_t gStyleAdd = 0, gStyleClear = 0;

// Installed when the class gives no handler, so gWgtCreate can always send the created message
// without a null check.
int emptyHandler(gWgt*, int, intptr_t) { return 0; }

// The collapse toggle a null descriptor makes: hides the member before it while pressed.
int groupToggle(gWgt* w, void*) {
  // Pressing hides the widget that precedes this toggle in its chain and releasing shows it again;
  // a toggle that heads its chain does nothing.
  if (w->chainPrev) gWgtSetState(w->chainPrev, w->pressed ? kGwStateHide : kGwStateShow);
  return 0;
}

// A null window or one without a layout state gives null; the callers then fall back to the global
// add and clear words.
gwLayoutState* stateOf(gwWindow* win) { return win ? win->layoutState : nullptr; }

uint32_t styleAddBits(gwWindow* win) { return stateOf(win) ? stateOf(win)->styleAdd : gStyleAdd; }
uint32_t styleClearBits(gwWindow* win) { return stateOf(win) ? stateOf(win)->styleClear : gStyleClear; }

// Add bits go in before clear bits come out. Example: style 0x1000 with add 0x300000 and clear
// 0x100000 gives 0x201000.
uint32_t applyDefaults(gwWindow* win, uint32_t style) { return (style | styleAddBits(win)) & ~styleClearBits(win); }

bool isShadeWord(uint32_t word) {
  const uint32_t level = gwColorLevel(word);
  return level == kGwColorDarker || level == kGwColorLighter;
}

// Only the reference parts are compared, so a word with the class-default reference counts as
// default whatever its other bits hold.
bool isDefaultWord(uint32_t word) { return gwColorRef(word) == gwColorRef(kGwColorClassDefault); }

// A shade word moves the window's scheme colour its reference names (slot 7 for none); other
// words are resolved against the scheme.
uint32_t resolveClassColor(const gwWindow* win, uint32_t word) {
  if (isShadeWord(word)) {
    // Reference 0 stands for slot 7; slots are numbered from 1, so slot 7 is index 6. A null
    // window reads the built-in default scheme.
    const uint32_t ref = gwColorRef(word) ? gwColorRef(word) : 7;
    // The result is a colour of its own, not a slot reference that would lose the shading.
    const uint32_t base = (win ? win->slots[ref - 1] : kGwDefaultScheme.slots[ref - 1]) & ~kGwColorRefMask;
    // A shade word without RGB bits uses the class shade word, which leaves the base colour as it
    // is.
    return gwColorShade(base, (word & kGwColorRgbMask) ? word : kGwShadeClassDefault);
  }
  return gwColorResolve(win, word);
}

// The sides the frame bits count on one axis.
int sides(uint32_t style, uint32_t mask) { return std::popcount(style & mask); }

// Values in [-5, -1) are size codes; -1 itself means the size comes from the text. The caller
// truncates towards zero, so -2.5 is read as -2.
bool sizeCode(float v) { return v >= -5.0f && v < -1.0f; }

// The class's sizes fill only the descriptor's negative sizes. Codes come next, then the fixed
// size, the 1-pixel floor and scaling. After that the align groups and the text offsets are
// filled, and last the outer box grows for the frame sides.
void sizeFromMetrics(gWgtItem* it, const gwClassMetrics& m, const gWgt* prev) {
  float& w = it->d.width;
  float& h = it->d.height;
  const bool wCode = sizeCode(m.width), hCode = sizeCode(m.height);
  // A class width of -1 leaves the width negative until the floor below makes it 1. sizeFromText
  // replaces it once the font is known.
  if (w < 0.0f && m.width >= 0.0f) w = m.width;
  else if (w < 0.0f && m.width == kGwSizeFromText) it->widthFromText = 1;
  if (h < 0.0f && m.height >= 0.0f) h = m.height;
  else if (h < 0.0f && m.height == kGwSizeFromText) it->heightFromText = 1;
  // Width codes are resolved before height codes. Example: class width 20, class height -2 and
  // descriptor sizes -1 give w = 20 and then h = 20.
  if (wCode) {
    const int code = static_cast<int>(m.width);
    // Without a previous widget the previous-widget code changes nothing, and a size still
    // negative becomes 1 below.
    if (code == kGwSizeCodePrevious && prev) w = prev->w;
    else if (code == kGwSizeCodeWidthFromHeight) w = h;
  }
  if (hCode) {
    const int code = static_cast<int>(m.height);
    if (code == kGwSizeCodePrevious && prev) h = prev->h;
    else if (code == kGwSizeCodeHeightFromWidth) h = w;
  }
  // A slider's thumb keeps its own size: the descriptor's sizes are the track's.
  if (m.fixedSize) {
    w = m.width;
    h = m.height;
    it->d.outerW = it->d.outerH = 0.0f;
  }
  // This test also catches NaN, which a plain w <= 0 test would let through.
  if (!(w > 0.0f)) w = 1.0f;
  if (!(h > 0.0f)) h = 1.0f;
  // Scaling comes after the floor. Example: width 10 with scaleX 1.5 gives 15.
  if (m.scaleX > 0.0f && m.scaleX != 1.0f) w *= m.scaleX;
  if (m.scaleY > 0.0f && m.scaleY != 1.0f) h *= m.scaleY;

  uint32_t& a = it->d.align;
  // The class's default align flags fill the two groups the widget leaves empty: the text's place
  // and offsets as one, its width as the other. A widget that names any part of its place takes
  // none of the class's.
  for (uint32_t group : {kGwAlignPlaceGroup, kGwAlignWidthGroup})
    if (!(a & group)) a |= m.align & group;
  if (it->d.textX == 0.0f && !(a & kGwAlignNoOffX)) it->d.textX = m.textX;
  if (it->d.textY == 0.0f && !(a & kGwAlignNoOffY)) it->d.textY = m.textY;
  // When the align word holds none of the bits this mask covers, the text is placed middle-left.
  if (!(a & 0xF0FC7FFu)) a = kGwAlignTextMiddle | kGwAlignTextLeft;
  // Offsets stay within half the screen (either way when negative ones are allowed).
  const gwState& s = gwS();
  // An unknown screen size (0 or less) sets a bound of 1e6, which in effect removes the limit.
  // Example: an 800-wide screen limits textX to 0..400, or -400..400 when negative offsets are
  // allowed.
  const float halfW = s.screenW > 0 ? s.screenW * 0.5f : 1e6f, halfH = s.screenH > 0 ? s.screenH * 0.5f : 1e6f;
  const bool negative = a & kGwAlignNegOffsets;
  it->d.textX = std::clamp(it->d.textX, negative ? -halfW : 0.0f, halfW);
  it->d.textY = std::clamp(it->d.textY, negative ? -halfH : 0.0f, halfH);
  // A widget with text and non-negative offsets is at least 1 + |textX| wide. Example: textX 12
  // and w 5 give w 13.
  if ((it->d.text || it->d.textStr) && !negative) w = std::max(w, 1.0f + std::fabs(it->d.textX));

  const int sx = sides(it->d.style, kGwStyleFrameX), sy = sides(it->d.style, kGwStyleFrameY);
  const float mx = m.frameMargin > 0.0f ? m.frameMargin : 1.0f;
  // Each counted frame side adds the class margin, or 1 when the class gives none. Example: w 40,
  // both horizontal sides set and margin 2 give an outer width of at least 44. A larger outer size
  // from the descriptor is kept.
  it->d.outerW = std::max({it->d.outerW, w + mx * float(sx), w});
  it->d.outerH = std::max({it->d.outerH, h + mx * float(sy), h});
  // The class offsets add to the descriptor's offsets, which gWgtCreate later adds to the position
  // the layout gives.
  it->d.x += m.offsetX;
  it->d.y += m.offsetY;
}

// A null class, a null painter and the never painter all count as no painter.
gWgtPaintFn painterOf(const gwClass* c) {
  return c && c->painter && c->painter != kGwPaintNever ? c->painter : nullptr;
}

// Completes an item from its class; false when no painter can be found for the kind.
bool applyClass(gWgtItem* it, const gwClass* c, gwWindow* win, const gWgt* prev) {
  if (!it->d.paint || it->d.paint == kGwPaintNever) {
    gWgtPaintFn p = painterOf(c);
    if (!p) p = painterOf(gwClassFind(gwClassSetCurrent()->classes, c->kind));
    if (!p) {
      const gwClass* d = gwClassFind(gwClassSetByFlags(kGwClassFamilyDefault)->classes, c->kind);
      if (!d) return false;
      p = painterOf(d);
    }
    if (!p) return false;
    it->d.paint = p;
  }
  it->d.kind = c->kind;
  // The class's selector bits are dropped and the descriptor's are kept. The window's add and
  // clear words are applied again because the class may bring frame bits.
  it->d.style = applyDefaults(win, (c->style & ~kGwSelectorMask) | it->d.style);
  // The class word is normalised before the OR and the result again after it, so that within each
  // group only one bit survives.
  it->d.align = gwAlignNormalize(it->d.align | gwAlignNormalize(c->align));
  // A never word is cleared here, so the class operations below may fill it like an empty one.
  if (it->d.command == kGwCallbackNever) it->d.command = nullptr;
  if (it->d.mouse == kGwMouseNever) it->d.mouse = nullptr;
  if (c->ops) {
    if (!it->d.mouse) it->d.mouse = c->ops->mouse;
    // The class's press callback is taken only when the widget has no command callback of its own.
    if (!it->d.command) it->press = c->ops->press;
    if (c->ops->handler) it->handler = c->ops->handler;
  }
  it->ops = c->ops;
  // The class colour wins unless it is a default word. The fallback applies only when both the
  // class colour and the descriptor's colour are default. Example: class colour default and
  // fallback slot 3 with a default descriptor colour gives slot 3.
  if (c->colorMode == 1 || c->colorMode == 2) {
    if (!isDefaultWord(c->color)) it->d.color = c->color;
    else if (isDefaultWord(it->d.color) && !isDefaultWord(c->colorFallback)) it->d.color = c->colorFallback;
  }
  if (c->colorMode == 2) {
    if (!isDefaultWord(c->shade)) it->d.shade = c->shade;
    else if (isDefaultWord(it->d.shade) && !isDefaultWord(c->shadeFallback)) it->d.shade = c->shadeFallback;
  }
  // The colour is resolved after the class has chosen it, so a shade word becomes a concrete
  // colour from the window's scheme.
  it->d.color = resolveClassColor(win, it->d.color);
  if (c->metrics) sizeFromMetrics(it, *c->metrics, prev);
  // The class's state words replace the all-on defaults that gWgtDescParse set.
  it->dragFlags = c->state.dragFlags;
  it->interactive = c->state.interactive;
  it->drawable = c->state.drawable;
  it->active = c->state.active;
  it->visible = c->state.visible;
  it->hidden = c->state.hidden;
  it->cursor = c->cursor;
  it->cursorAlt = c->cursorAlt;
  return true;
}

// Used when no class metrics apply. Negative sizes become 15. If either outer size is smaller than
// its inner size, both outer sizes are reset. Example: outer 30x5 with inner 15x15 becomes outer
// 15x15.
void sizeWithoutMetrics(gWgtItem* it) {
  if (it->d.width < 0.0f) it->d.width = kNoClassSize;
  if (it->d.height < 0.0f) it->d.height = kNoClassSize;
  if (it->d.outerW < it->d.width || it->d.outerH < it->d.height) {
    it->d.outerW = it->d.width;
    it->d.outerH = it->d.height;
  }
}

// Chain join: after the head's last member; a head without a tail word is refused.
bool joinChain(gWgt* head, gWgt* w) {
  // The tail must be read before the head's tail word is moved on to the new widget. A lone head's
  // tail word names the head itself.
  gWgt* tail = head->chainLink;
  if (!tail) return false;
  tail->chainNext = w;
  w->chainPrev = tail;
  w->chainLink = head;
  head->chainLink = w;
  return true;
}

void linkTopLevel(gwWindow* win, gWgt* prev, gWgt* w, uint32_t callFlags) {
  // Insertion is relative to the chain head of prev, because only heads sit in the window's list.
  gWgt* ref = prev ? gWgtChainHead(prev) : nullptr;
  if ((callFlags & kGwAddAfter) && ref)
    gwIListInsertAfter(&win->widgets, &ref->link, &w->link);
  else if (callFlags & kGwAddBefore)
    gwIListInsertBefore(&win->widgets, ref ? &ref->link : nullptr, &w->link);
  else
    gwIListAppend(&win->widgets, &w->link);
  // Pointing at itself marks a one-widget chain. listed lets gWgtIsLinked report the widget as
  // linked.
  w->chainLink = w;
  w->listed = 1;
}

// A new row when the group or the widget asks for one; the template alignment of the next row.
void prepareRow(gwGrp* g, uint32_t callFlags) {
  // The current row is closed when the group's flags or the call flags ask for a new row, and it
  // is aligned first if the row asks for that.
  if (g->row && ((g->p.flags | callFlags) & kGwAddNewRow)) {
    if (g->row->flags & kGwRowAlignOnClose) __gwGrpRowAlign(g, g->row, g->selector);
    // Closed, so that the next row is placed after this one.
    __gwGrpRowClose(g);
  }
  if (!g->row) {
    // The next row's template alignment comes from the call flags, with cross-centre when they
    // name none.
    const uint32_t merged = gwAlignFlagsMerge(callFlags, 0);
    g->tmpl.align = merged ? merged : kGwRowCrossCentre;
  }
}

// Puts a new widget into its group; its x, y become the base that the descriptor's offsets are
// added to, and the group says whether it is shown.
void placeWidget(gwWindow* win, gWgt* prev, gWgt* w, uint32_t callFlags, bool member) {
  // An unplaced widget starts at prev's position, or at 0,0 from calloc when there is no prev.
  if (callFlags & kGwAddNotPlaced) {
    if (prev) {
      w->x = prev->x;
      w->y = prev->y;
    }
    return;
  }
  gwGrp* g = nullptr;
  if (member) {
    gWgt* head = gWgtChainHead(w);
    // A chain head gets its own layout when its first laid-out member arrives. Its default is
    // horizontal with the next row below, and per-widget rows are never taken from the call flags.
    if (!head->layout && __layoutCreate(&head->layout, win)) {
      uint32_t flags = gwGrpFlagsNormalize(callFlags) & ~kGwGrpRowPerWidget;
      head->layout->defaults.flags = flags ? flags : (kGwGrpHorizontal | kGwGrpNextBelow);
    }
    g = head->layout ? gwGrpForWidget(head->layout, w->style) : nullptr;
    if (!g) {
      // A member always has a prev, so without a group it simply takes the position of the widget
      // before it.
      w->x = prev->x;
      w->y = prev->y;
      return;
    }
    // The first member of an empty group sets the group's origin at the head, and the group's box
    // is bound to the head's outer size.
    if (!g->rows.first) {
      g->x = head->x;
      g->y = head->y;
      g->box = &head->outerW;
    }
  } else {
    g = win->layout ? gwGrpForWidget(win->layout, w->style) : nullptr;
    // A top-level widget in a window without a layout keeps position 0,0, and only the
    // descriptor's offsets move it.
    if (!g) return;
  }
  prepareRow(g, callFlags);
  // The group decides whether the new widget is shown, for example when it falls outside the space
  // the group has.
  w->visible = __gwGrpAddGliph(g, w);
}

void assignText(gWgt* w, const gWgtDesc& d) {
  // A shared string takes precedence over plain text. A writable string is shared; any other
  // string is copied from its characters. An empty C string leaves the text empty.
  if (d.textStr) {
    if (__xstrIsRW(d.textStr)) __xstrShare(&w->text.str, d.textStr);
    else __xstrAssign(&w->text.str, d.textStr.c_str());
  } else if (d.text && *d.text) {
    __xstrAssign(&w->text.str, d.text);
  }
}

// Sizes that the class takes from the text, once the widget knows its font.
void sizeFromText(gWgt* w, const gWgtItem* it) {
  const gwFont* f = w->font;
  if (!f || !f->built) return;
  if (it->widthFromText) {
    const char* s = w->text.str ? w->text.str.c_str() : "";
    // Example: a trimmed width of 50 and offX 4 give 50 + 4 + 6 = 60.
    const float nw = gwTextWidthTrim(f, s, (w->text.align & kGwAlignTrim) != 0) + std::fabs(w->text.offX) +
                     2.0f * kTextPadX;
    // The outer size grows by the same amount as the inner size, so the frame room already added
    // stays the same.
    w->outerW += nw - w->w;
    w->w = nw;
  }
  if (it->heightFromText) {
    // Outline fonts scale their line height; each side keeps 1 pixel of room.
    const float nh = (f->built == kGwFontOutline ? f->lineHeight * kGwOutlineScale : f->lineHeight) + 2.0f * kTextPadY;
    w->outerH += nh - w->h;
    w->h = nh;
  }
}

gWgtEdit* editCreate(gWgt* w) {
  // Returns null when allocation fails. The caret painter comes from the current class set's
  // scheme when it has one.
  auto* e = static_cast<gWgtEdit*>(std::calloc(1, sizeof(gWgtEdit)));
  if (!e) return nullptr;
  const gwClassScheme* scheme = gwClassSetCurrent()->scheme;
  e->caretPaint = scheme && scheme->caret ? scheme->caret : gwCaretPaint;
  // The caret's first drawing is guarded, in the same way as a widget's first draw.
  e->caret = gWgtEditCaretDrawFirst;
  e->x = w->x;
  e->y = w->y;
  // The caret height falls back to the widget's height when there is no font.
  e->caretH = w->font ? w->font->lineHeight : w->h;
  return e;
}

}  // namespace

// These never functions are identified by their addresses; calling one does nothing.
int gWgtCallbackNever(gWgt*, void*) { return 0; }
void gWgtMouseNever(gWgt*, const int32_t*) {}
void gWgtPaintNever(gWgt*) {}

gWgt* gWgtChainHead(gWgt* w) {
  if (!w) return nullptr;
  // Only a member has both a chain link and a predecessor, and its link names the head. A head's
  // link names its tail, so the test on chainPrev tells the two apart.
  return w->chainLink && w->chainPrev ? w->chainLink : w;
}

uint32_t gwSelectorNormalize(uint32_t s) {
  // On each axis one anchor is kept, in the priority left, centre, right and top, middle, bottom.
  // An axis with no anchor gets left or top whenever any selector bit is set. Example: centre and
  // right give centre. A word with no selector bits keeps none.
  uint32_t out = s & 0x74F02800u;
  if (const uint32_t sel = s & kGwSelectorMask) {
    const uint32_t h = sel & kGwSelectorLeft      ? kGwSelectorLeft
                       : sel & kGwSelectorCentreX ? kGwSelectorCentreX
                       : sel & kGwSelectorRight   ? kGwSelectorRight
                                                  : kGwSelectorLeft;
    const uint32_t v = sel & kGwSelectorTop      ? kGwSelectorTop
                       : sel & kGwSelectorMiddle ? kGwSelectorMiddle
                       : sel & kGwSelectorBottom ? kGwSelectorBottom
                                                 : kGwSelectorTop;
    out |= h | v;
  }
  // Momentary wins over toggle when both are given.
  if (s & kGwStyleMomentary) out |= kGwStyleMomentary;
  else if (s & kGwStyleToggle) out |= kGwStyleToggle;
  return out;
}

uint32_t gwAlignNormalize(uint32_t a) {
  // Centring stays beside the first member of its group: the text layout centres whenever it is
  // set (0xC000 centres), the first member decides only without it.
  uint32_t out = a & (0xF000CF0u | kGwAlignTextCentreX | kGwAlignTextMiddle);
  // Fit wins over widen, and widen over width from text. Ellipsis survives only with fit and never
  // in an edit field. Example: 0x7 becomes 0x3.
  if (a & 1u) out |= 1u | (a & 2u && !(a & kGwAlignEdit) ? 2u : 0u);
  else if (a & 4u) out |= 4u;
  else if (a & 8u) out |= 8u;
  auto first = [&](uint32_t x, uint32_t y, uint32_t z) { return a & x ? x : a & y ? y : a & z ? z : 0u; };
  out |= first(0x4000u, 0x8000u, 0x10000u);
  out |= first(0x20000u, 0x40000u, 0x80000u);
  // Span wins over string height when both line-height bits are set.
  out |= first(0x100u, 0x200u, 0u);
  return out;
}

int gWgtDescParse(gWgtItem* it, const gWgtDesc* d, gwWindow* win, uint32_t callFlags) {
  *it = gWgtItem{};
  it->drawable = it->active = it->visible = 1;
  // A null descriptor makes a collapse toggle of the group kind, sized by its class, with the
  // default colour.
  if (!d) {
    it->d.version = kGwDescVersion;
    it->d.kind = kGwKindGroup;
    it->d.width = it->d.height = -1.0f;
    it->d.color = kGwColorClassDefault;
    it->d.command = groupToggle;
    return 1;
  }
  if (d->version != kGwDescVersion) return 0;
  // Kind 0 has no class, so it needs a paint function of its own.
  if (d->kind == 0 && !d->paint) return 0;
  it->d = *d;
  const uint32_t stateSel = stateOf(win) ? stateOf(win)->selector : kGwSelectorDefault;
  uint32_t s = d->style;
  // Free placement, from the descriptor or the window state, clears the descriptor's group, free
  // and selector bits and keeps only free. Otherwise a descriptor that names such bits in group
  // mode gets the window state's free and selector bits in their place.
  if ((s | stateSel) & kGwStyleFree)
    s = (s & ~0xFF000u) | kGwStyleFree;
  else if ((s & 0xFF000u) && ((s | stateSel) & kGwStyleInGroup))
    s = (s & ~0xFF000u) | (stateSel & 0xFE000u);
  s = applyDefaults(win, s);
  it->d.align = gwAlignNormalize(d->align);
  it->d.style = gwSelectorNormalize(s);
  if (win && win->layout) {
    const gwGrp* g = gwGrpListCurrent(win->layout, it->d.style);
    // In a directed group that places the widget, the descriptor's offsets are dropped, so the
    // layout alone decides the position.
    if (g && (g->p.flags & kGwGrpDirMask) && !((g->p.flags | callFlags) & kGwAddNotPlaced)) it->d.x = it->d.y = 0.0f;
  }
  return 1;
}

gWgt* gWgtCreate(gwWindow* win, gWgt* prev, const gWgtItem* it, uint32_t callFlags) {
  // prev must be a registered widget in a live window, and it supplies the window when none is
  // given.
  if (prev && !(prev = gWgtValid(prev))) return nullptr;
  if (!win && prev) win = prev->window;
  if (!(win = gwWindowFromHandle(win))) return nullptr;
  gwLayoutState* st = stateOf(win);
  auto* w = static_cast<gWgt*>(std::calloc(1, sizeof(gWgt)));
  if (!w) {
    // When allocation fails, the state's group widget and last widget are cleared so that later
    // setters find nothing.
    if (st) st->groupWidget = st->last = nullptr;
    return nullptr;
  }
  w->link.tag = kGwWgtTag;
  w->window = win;
  w->id = win->widgetCounter++;
  // With prev and without before or after flags, the widget joins prev's chain; otherwise it
  // becomes a top-level list entry.
  const bool member = prev && !(callFlags & (kGwAddAfter | kGwAddBefore));
  if (member) {
    if (!joinChain(gWgtChainHead(prev), w)) {
      // A failed join frees the record before it is registered, so the registry never holds it.
      std::free(w);
      return nullptr;
    }
  } else {
    linkTopLevel(win, prev, w, callFlags);
    // Only a top-level widget becomes the state's last widget, which is the one the setters act on
    // when given no widget.
    if (st) st->groupWidget = st->last = w;
  }
  gLive.insert(w);
  w->handler = it->handler ? it->handler : emptyHandler;
  w->kind = it->d.kind;
  if (w->kind >= kCustomKind) w->customRelease = it->d.customRelease;
  if (it->d.valueType) w->valueType = it->d.valueType;
  gwS().current = win;
  w->w = it->d.width;
  w->h = it->d.height;
  w->outerW = it->d.outerW;
  w->outerH = it->d.outerH;
  w->style = it->d.style;
  // A member takes prev's selector bits, so it is drawn under the same projection as its chain.
  if (member) w->style = (w->style & ~kGwSelectorMask) | (prev->style & kGwSelectorMask);
  // The font comes from the layout state, then prev, then the window.
  gwFontAttach(&w->font, st && st->font ? st->font : prev ? prev->font : win->font);
  w->draw = gWgtDrawFirst;
  w->paint = it->d.paint == kGwPaintNever ? nullptr : it->d.paint;
  w->flags = it->dragFlags;
  w->interactive = it->interactive;
  w->drawable = it->drawable;
  w->active = it->active;
  w->visible = it->visible;
  w->hidden = it->hidden;
  w->visibleInit = 1;
  w->command = it->d.command == kGwCallbackNever ? nullptr : it->d.command;
  w->press = it->press == kGwCallbackNever ? nullptr : it->press;
  // A command or press callback makes the widget take input.
  if (w->command || w->press) w->interactive = 1;
  if (it->d.mouse && it->d.mouse != kGwMouseNever) {
    w->mouse = it->d.mouse;
    w->flags |= kGwDragMouse;
    w->interactive = 1;
  }
  w->color = it->d.color;
  // A shade word moves the widget's own colour, and one without RGB bits lightens it by the
  // default amount. Any other shade word is stored as it is. The unresolved word is kept as the
  // text's base shade.
  w->shade = isShadeWord(it->d.shade)
                 ? gwColorShade(w->color, (it->d.shade & kGwColorRgbMask) ? it->d.shade : kGwShadeDefault)
                 : it->d.shade;
  w->creationColor = w->color;
  w->text.baseColor = w->color;
  w->text.baseShade = it->d.shade;
  w->cursor = it->cursor ? it->cursor : win->cursorDefault;
  w->cursorAlt = it->cursorAlt;
  w->ops = it->ops;
  // Edit fields never cut their text with "...".
  w->text.align = it->d.align & kGwAlignEdit ? it->d.align & ~kGwAlignEllipsis : it->d.align;
  w->text.offX = it->d.textX;
  w->text.offY = it->d.textY;
  w->text.maxLen = kGwTextMaxDefault;
  assignText(w, it->d);
  sizeFromText(w, it);
  // Without a built font, the text sits at its offsets and counts as wholly visible.
  if (w->text.str && w->font && w->font->built) {
    gWgtTextMeasure(w);
  } else {
    w->text.x = w->text.offX;
    w->text.y = w->text.offY;
    w->text.count = __xstrLen(w->text.str);
  }
  // Placement comes after text sizing so that the group sees the final size.
  placeWidget(win, prev, w, callFlags, member);
  // Offsets are floored to whole pixels. Example: 3.7 gives 3 and -0.5 gives -1.
  w->x += std::floor(it->d.x);
  w->y += std::floor(it->d.y);
  // The edit state is made after placement so that it copies the final position.
  if (w->text.align & kGwAlignEdit) {
    w->edit = editCreate(w);
    w->interactive = 1;
    gWgtEditGeometry(w, 0.0f);
  }
  // The created message goes out once the widget is complete. The saved position is taken after
  // it, so a move made by the handler is kept.
  w->handler(w, kGwMsgCreated, 0);
  w->savedX = w->x;
  w->savedY = w->y;
  return w;
}

gWgt* gWgtGroupCreate(gWgt* prev, gWgtItem* it, uint32_t callFlags) {
  // A group widget needs a valid prev; the call flags decide whether it joins prev's chain.
  if (!(prev = gWgtValid(prev))) return nullptr;
  it->d.kind = kGwKindGroup;
  it->drawable = it->active = 1;
  const gwClass* c = gwClassLookup(kGwKindGroup);
  // The painter is taken from the looked-up class only, without falling back to other sets.
  it->d.paint = c ? c->painter : nullptr;
  // The descriptor's frame bits are kept when it names any; otherwise the class's bits under this
  // mask apply, or the built-in default when there is no class.
  if (!(it->d.style & kGroupFrameMask)) it->d.style |= c ? c->style & kGroupFrameMask : kGroupFrameDefault;
  if (c && c->metrics) {
    if (it->d.width < 0.0f) it->d.width = kGroupSize;
    if (it->d.height < 0.0f) it->d.height = kGroupSize;
    // With class metrics, the outer box is the inner size plus the margin on both sides, replacing
    // any earlier outer size.
    it->d.outerW = it->d.width + 2.0f * c->metrics->frameMargin;
    it->d.outerH = it->d.height + 2.0f * c->metrics->frameMargin;
  }
  return gWgtCreate(prev->window, prev, it, callFlags);
}

gWgt* gWgtAdd(gwWindow* win, gWgt* prev, const gWgtDesc* desc, uint32_t callFlags) {
  gWgt* first = nullptr;
  try {
    // No window means the current window.
    win = win ? gwWindowFromHandle(win) : gwS().current;
    if (!win) return nullptr;
    if (prev && !(prev = gWgtValid(prev))) return nullptr;
    gWgtItem base;
    if (!gWgtDescParse(&base, desc, win, callFlags)) return nullptr;
    const uint32_t kind = base.d.kind;
    const gwClass* c = nullptr;
    if (kind >= kGwKindClassFirst && kind <= kGwKindClassLast) {
      c = gwClassLookup(kind);
      // A class kind without a class can still be made when the descriptor brings its own paint
      // function.
      if (!c && !base.d.paint) return nullptr;
    } else if (!base.d.paint) {
      return nullptr;
    }
    gWgt* at = prev;
    // Each class along the linked chain makes one widget, joined after the one made before it.
    for (int n = 0; n < kMaxChain; ++n) {
      gWgtItem it = base;
      // A class that yields no painter makes no widget. Clearing the paint makes the next linked
      // class search its own painter.
      if (c && !applyClass(&it, c, win, at)) {
        base.d.paint = nullptr;
      } else {
        if (!c || !c->metrics) sizeWithoutMetrics(&it);
        // A group kind goes through gWgtGroupCreate only when there is a widget to attach it to.
        gWgt* made = it.d.kind == kGwKindGroup && at ? gWgtGroupCreate(at, &it, callFlags)
                                                     : gWgtCreate(win, at, &it, callFlags);
        if (made) {
          if (!first) first = made;
          at = made;
          // Only the chain's first widget gets the text and the paint function; the others join it.
          base.d.text = nullptr;
          base.d.textStr = nullptr;
          base.d.paint = nullptr;
          // Only the first widget follows the before or after flags; the rest join its chain as
          // members.
          callFlags &= ~(kGwAddAfter | kGwAddBefore);
        }
      }
      if (!c || !(c = c->linked)) break;
    }
  } catch (...) {
    // A thrown exception is logged, and the widgets made so far are kept.
    __clibLog("%s", kMsgWgtAddException);
  }
  // The chain's first widget is returned, or null when none was made.
  return first;
}

void __gWgtRowDetach(gWgt* w) {
  if (!w || !w->row) return;
  gwGrpRow* r = w->row;
  gWgt* before = nullptr;
  // A row is a singly linked run ending at r->last, so the walk stops there. It finds the widget
  // just before w.
  for (gWgt* m = r->first; m && m != w; m = m == r->last ? nullptr : m->rowNext) before = m;
  if (before) before->rowNext = w->rowNext;
  if (r->first == w) r->first = w == r->last ? nullptr : w->rowNext;
  if (r->last == w) r->last = before;
  // Every remaining member gets the row's first widget again. Example: removing A from A, B, C
  // makes B the first widget for both B and C.
  for (gWgt* m = r->first; m; m = m == r->last ? nullptr : m->rowNext) m->rowFirst = r->first;
  w->row = nullptr;
  w->rowNext = w->rowFirst = nullptr;
}

void gWgtDestroy(gWgt* w) {
  if (!w) return;
  gwInputForgetWidget(w);
  gwLayoutFree(&w->layout);
  __gWgtRowDetach(w);
  // Each pointer is cleared before its release runs, so a release that reaches the widget again
  // finds nothing to release. Custom data is released only for custom kinds.
  if (w->userRelease && w->user) {
    void* u = w->user;
    w->user = nullptr;
    w->userRelease(u);
  }
  if (w->kind >= kCustomKind && w->customRelease && w->custom) {
    void* c = w->custom;
    w->custom = nullptr;
    w->customRelease(c);
  }
  gwFontSlotRelease(&w->font);
  __xstrClear(&w->text.str);
  std::free(w->edit);
  w->edit = nullptr;
}

// Frees a record the registry holds (gWgtDestroy first).
void __gWgtFree(gWgt* w) {
  gWgtDestroy(w);
  // The record leaves the registry and loses its tag before it is freed, so later validity checks
  // fail for it.
  gLive.erase(w);
  w->link.tag = 0;
  std::free(w);
}

// Checks only the registry, not whether the window is live or the widget listed.
int __gWgtRegistered(const void* p) { return p && gLive.count(static_cast<const gWgt*>(p)) ? 1 : 0; }

gWgt* gWgtValid(const void* p) { return gWgtIsLinked(static_cast<const gWgt*>(p)) == 1 ? const_cast<gWgt*>(static_cast<const gWgt*>(p)) : nullptr; }

int gWgtIsLinked(const gWgt* w) {
  if (!w) return -1;
  if (!gLive.count(w)) return 0;
  if (!gwWindowFromHandle(w->window)) return -2;
  // Input asks this on every event: the head's own mark, not a walk of the window's list.
  const gWgt* head = gWgtChainHead(const_cast<gWgt*>(w));
  // A member counts as linked through its head's mark, and only while the head belongs to the same
  // window.
  return head->listed && head->window == w->window ? 1 : 0;
}

void gWgtSetCurrent(gwWindow* win, gwFont* font) {
  if (!(win = gwWindowFromHandle(win))) return;
  // The window becomes current even when its layout state cannot be set up.
  gwS().current = win;
  if (!win->layoutState && !__gwLayoutDataReset(win, 0)) return;
  // A font from another window is refused, and the window's own font is used in its place.
  win->layoutState->font = font && font->window == win ? font : win->font;
}

namespace {
gWgt* targetWidget(gWgt* w) {
  if (w) return gWgtValid(w);
  gwWindow* win = gwS().current;
  // No widget means the last top-level widget made in the current window, and it must still be
  // valid.
  return win && win->layoutState ? gWgtValid(win->layoutState->last) : nullptr;
}
}  // namespace

void gWgtSetCallback(gWgt* w, gWgtCallback fn, void* user) {
  if (!(w = targetWidget(w))) return;
  // Callbacks and user data already set are never replaced, and the never callback installs
  // nothing.
  if (!w->command && fn != kGwCallbackNever) w->command = fn;
  if (!w->user && user) w->user = user;
  if (w->command) w->interactive = 1;
}

void gWgtSetCallback2(gWgt* w, gWgtCallback fn, void* user) {
  if (!(w = targetWidget(w))) return;
  // The enter callback follows the same rule but does not make the widget take input.
  if (!w->enter && fn != kGwCallbackNever) w->enter = fn;
  if (!w->user && user) w->user = user;
}

void gWgtMouseCallbackSet(gWgt* w, gWgtMouseFn fn) {
  if (!(w = gWgtValid(w))) return;
  if (fn == kGwMouseNever) fn = nullptr;
  // The callback is replaced outright, and the never word removes it. Removal clears the mouse
  // routing bit but leaves the widget's input flag set.
  w->mouse = fn;
  if (fn) {
    w->flags |= kGwDragMouse;
    if (!w->interactive) w->interactive = 1;
  } else {
    w->flags &= ~0x200u;
  }
}

namespace {
// Bits set to be added leave the bits to be removed, and the other way round.
void styleDefaults(gwWindow* win, uint32_t bits, bool add) {
  // Only frame bits are kept. Example: setting 0x300000 and then clearing 0x100000 leaves add
  // 0x200000 and clear 0x100000.
  bits &= kGwStyleFrameMask;
  win = win ? gwWindowFromHandle(win) : gwS().current;
  uint32_t& toAdd = stateOf(win) ? stateOf(win)->styleAdd : gStyleAdd;
  uint32_t& toClear = stateOf(win) ? stateOf(win)->styleClear : gStyleClear;
  (add ? toAdd : toClear) |= bits;
  (add ? toClear : toAdd) &= ~bits;
}
}  // namespace

void gWgtStyleDefaultSet(gwWindow* win, uint32_t bits) { styleDefaults(win, bits, true); }
void gWgtStyleDefaultClear(gwWindow* win, uint32_t bits) { styleDefaults(win, bits, false); }

int gWgtKeyBind(gWgt* w, uint32_t key, uint32_t kind) {
  // Only the press and key-callback kinds bind, and only a non-zero key.
  if ((kind != kGwAccelPress && kind != kGwAccelKeyCallback) || !key || !(w = targetWidget(w))) return 0;
  auto* e = static_cast<gwAccelEntry*>(std::calloc(1, sizeof(gwAccelEntry)));
  if (!e) return 0;
  e->key = gwKeyNormalize(key);
  e->kind = kind;
  e->widget = w;
  if (!ListBeginAppendData(&w->window->accelList, e)) {
    std::free(e);
    return 0;
  }
  // On success the entry is in the window's list and the widget records the normalised key; on
  // failure the entry is freed.
  w->shortcut = e->key;
  return 1;
}

int gwAccelFunctionAdd(gwWindow* win, uint32_t key, int (*fn)(gwWindow*, const gwInputEvent*)) {
  if (!(win = gwWindowFromHandle(win)) || !fn) return 0;
  auto* e = static_cast<gwAccelEntry*>(std::calloc(1, sizeof(gwAccelEntry)));
  if (!e) return 0;
  // Key 0 stays 0, which matches every key, so it is not normalised.
  e->key = key ? gwKeyNormalize(key) : 0;
  e->kind = kGwAccelFunction;
  e->fn = fn;
  if (!ListBeginAppendData(&win->accelList, e)) {
    std::free(e);
    return 0;
  }
  return 1;
}

int __gWgt_check_array(gWgt* const* widgets, int count) {
  try {
    // Counts outside 1..65536 are refused, and any null entry is logged and fails the whole check.
    if (!widgets || count < 1 || count > 0x10000) return 0;
    for (int i = 0; i < count; ++i)
      if (!widgets[i]) {
        __clibLog("%s", kMsgWgtsNotCreated);
        return 0;
      }
    return 1;
  } catch (...) {
    __clibLog("%s", kMsgCheckArrayException);
    return 0;
  }
}

// Clears the global add and clear words that apply to windows without a layout state.
void gWgtStyleDefaultsReset() { gStyleAdd = gStyleClear = 0; }
