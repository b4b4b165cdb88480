// The draw part of a pin and the view state of a consumer, as far as the graph maintains
// them. The draw code owns what the kind record and the view extension point to.
#pragma once

#include <cstdint>

#include "flow/cellblock.h"

struct Cell;
struct CellHandover;
struct DrawLayer;
struct Pin;

// A view's state word: 6 asks for a repaint.
constexpr int32_t kViewRepaint = 6;

struct DrawViewState {
  DrawLayer* active = nullptr;  // the layer shown
  int32_t state = 0;
  void* ext = nullptr;          // the draw code's own part
};

// prepare(consumer, layer, view) -> 3 or more: build needed; 1 or 2: no build; below 1:
// nothing to draw.
using DrawPrepareFn = int (*)(Cell* consumer, DrawLayer* layer, DrawViewState* view);
using DrawBuildFn = int (*)(Cell* consumer, DrawLayer* layer);

constexpr uint32_t kPinCurve = 1;
constexpr uint32_t kPinImage = 2;

struct DrawLayer {
  uint32_t accept = 0;          // the source's query answer
  uint32_t disabled = 0;
  Cell* source = nullptr;       // the source cell
  Cell* kindSource = nullptr;   // the source again, as the kind record keeps it
  DrawLayer* sameNext = nullptr;  // chain of the port's layers of the same type
  DrawLayer* samePrev = nullptr;
  uint32_t type = 0;            // kPinCurve or kPinImage
  DrawPrepareFn prepare = nullptr;
  DrawBuildFn build = nullptr;
  DrawBuildFn finish = nullptr;
  uint32_t ready = 0;
  CellDataBlock* data = nullptr;  // delivered data (the exchange area, or a source's block)
  const CellHandover* delivered = nullptr;
  uint32_t cached[2] = {0, 0};    // cached words of the render
  CellBlockPair buffer;           // cached buffer (owned)
  void* kind = nullptr;           // image geometry (type 2) or curve view (type 1)
  void* textures = nullptr;       // image textures of a type-2 layer
  Pin* pin = nullptr;             // the pin that holds the layer
  // How the layer's vector objects were last placed over its picture: image pixel centres to
  // displayed pixel centres, x' = a x + c y + e and y' = b x + d y + f; valid when set.
  double objectsView[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  uint32_t objectsViewSet = 0;
  uint32_t objectsResampled = 0;  // the stream had resampled the picture at that time
};
