// The widget record as far as windows, painting and picking use it. Widget creation, layout,
// text and input fill the rest of it.
#pragma once

#include <cstdint>

#include "util/list.h"

struct gwWindow;
struct gwFont;
struct gWgt;

constexpr uint32_t kGwWgtTag = 0x47574754u;  // "TGWG"

// Style word: the selector bits pick the widget's projection (corner anchors).
constexpr uint32_t kGwSelectorMask = 0xFC000u;
constexpr uint32_t kGwSelectorLeft = 0x4000u;     // x grows rightwards from the left edge
constexpr uint32_t kGwSelectorBottom = 0x80000u;  // y grows upwards from the bottom edge

using gWgtPaintFn = void (*)(gWgt* w);
using gWgtCallback = void (*)(gWgt* w, void* user);

struct gWgt {
  gwIListElem link;  // tag "TGWG" and the links of the window's widget list
  uint32_t flags;
  int32_t interactive;  // has a command or mouse callback or editable text
  int32_t drawable, active, visible, hidden;
  uint32_t id;
  int32_t pressed;
  int32_t hover;
  uint32_t style;
  float x, y, outerW, outerH, savedX, savedY, w, h;
  gWgtPaintFn draw;
  void* mouse;
  gWgtCallback command2, command, enter;
  void* user;
  // Chain: members follow their head; a head's tail word names its last member (itself when alone).
  gWgt* chainNext;
  gWgt* chainPrev;
  gWgt* chainLink;
  gwWindow* window;
  gWgtPaintFn paint;
  int32_t noPick;  // left out of the selection pass
  uint32_t kind;
  uint32_t color, shade;
  gwFont* font;
};

// A widget is drawn when it is drawable, visible and not hidden.
inline bool gWgtShown(const gWgt* w) { return w->drawable && w->visible && !w->hidden; }
// Loads the widget's orthographic projection over the window's client area (nothing for a
// selector of 0). In a pick pass the pick matrix goes first.
void gWgtProjection(const gWgt* w, int width, int height, const float* pick = nullptr);
