// The kind record of an image layer: where the picture lies in the gliph, the geometry and
// colour records it is drawn with, and the texture tiles made from the layer's RGB bitmap.
#pragma once

#include <cstdint>

#include "proc/geom/geom_params.h"
#include "view/drawcell.h"

constexpr int kTexTilesMax = 9;
constexpr const char* kMsgTexBigSize = "$ Can`t create textures, big size";
constexpr const char* kMsgTexNoMemory = "not enough memory for the textures of a picture of %d x %d: it is not shown";

// One texture of the picture.
struct ImageTexTile {
  uint32_t texture = 0;
  int32_t width = 0, height = 0;       // image pixels the tile covers
  int32_t allocW = 0, allocH = 0;      // texture storage, powers of two
  float s = 1.0f, t = 1.0f;            // texture coordinates of the far corner
  int32_t x = 0, y = 0;                // first corner in the bitmap
  float fx = 0.0f, fy = 0.0f;
};

struct ImageTexSet {
  uint32_t list = 0;                   // display list; 0 none yet
  int32_t width = 0, height = 0;       // bitmap size (the width is also its row length)
  int32_t count = 0;                   // tiles built, 0 = nothing
  ImageTexTile tiles[kTexTilesMax];
  // Where the bitmap's first corner lies in picture (or, under the GL geometry, source)
  // pixels: the corner of the area the source delivered, counted in its samples.
  int32_t originX = 0, originY = 0;
  // Source pixels per bitmap pixel of a reduced picture; 1 otherwise.
  int32_t stepX = 1, stepY = 1;
  uint32_t wide = 0;                   // 16-bit components
  CellDraw* holder = nullptr;          // whose context builds and frees the set
  // The bitmap the tiles were filled from, and whether the check has pulled it again since:
  // a build that finds the same pixels in place draws from the tiles as they are.
  const void* filledFrom = nullptr;
  int32_t filledRow = 0, filledW = 0, filledH = 0;
  uint32_t stale = 1;
};

struct ImageGeometry {
  DrawKindHead head;
  uint32_t crossShown = 0;
  uint32_t marker = 0;
  uint32_t crossSetting = 1;  // on: the cross-hair follows the pointer until C turns it off
  float crossX = 0.5f, crossY = 0.5f;
  float shiftX = 0.0f, shiftY = 0.0f;  // sub-pixel shift of the picture
  int32_t panX = 0, panY = 0;
  int32_t centringX = 0, centringY = 0;
  double centringXd = 0.0, centringYd = 0.0;
  int32_t originX = 0, originY = 0;    // the picture's first corner in the gliph
  int32_t layoutX = 0, layoutY = 0;    // offset of the displayed box from the layout frame
  int32_t shownW = 0, shownH = 0;      // pixels covered by the scaled, rotated picture
  double pivotX = 0.0, pivotY = 0.0;   // pivot of the rotation in the layout frame
  GeomView defaults;                   // geometry and colour when no upstream cell gives them
  ImageTexSet tex;
};

inline ImageGeometry* __drawImageOf(DrawLayer* layer) {
  return (layer && layer->type == kPinImage) ? static_cast<ImageGeometry*>(layer->kind) : nullptr;
}
inline ImageGeometry* __drawImageOf(DrawKindHead* head) {
  return (head && head->layer && head->layer->type == kPinImage) ? reinterpret_cast<ImageGeometry*>(head) : nullptr;
}

// The words that go with a geometry: its Lock, smoothing and the cell that owns it.
struct GeomWords {
  uint32_t lock = 0;
  uint32_t smoothing = 0;
  Cell* owner = nullptr;
};
GeomWords __drawGeomWords(ImageGeometry* g);
// Whether the stream behind a layer has resampled its bitmap already (processing on).
int __drawStreamResampled(DrawLayer* layer);

void __drawImageLayerInit(ImageGeometry* g, CellDraw* cell);
// Lays the picture out for an image of w x h pixels.
void __drawImageGeometry(ImageGeometry* g, int32_t w, int32_t h);
void __drawImageCenter(CellDraw* cell);
// Centres the displayed picture in the gliph (centring and origin).
void __drawImageCentring(ImageGeometry* g, CellDraw* cell);
void __drawImageFit(CellDraw* cell);
AxisStatePair* __drawImageAxisPrepare(AxisStatePair* pair);
ImageGeometry* __drawImageCurrent(CellDraw* cell);
// The image size the layout works with: the source's description. It is also the layer's image
// size that the vector objects ask for.
bool __drawImageSourceSize(ImageGeometry* g, int32_t size[2]);
// The image size (width, height) of a layer with image data into the pair; 0 for a layer
// without (the pair then holds what it held).
int __drawLayerSizeGet(DrawLayer* layer, int32_t size[2]);

// --- texture tiles ---
// How an image of n pixels along one direction is cut for a side limit.
struct TileAxis {
  int32_t side = 0;   // texture side
  int32_t count = 0;  // tiles along the direction
};
int32_t __drawPow2Above(int32_t n);
TileAxis __drawTileAxis(int32_t n, int32_t limit);
// Lays out the tiles of a w x h image with texture sides sx x sy and the tile count (at most
// nine); the storage sizes already made are kept when large enough. Returns the tiles laid.
// Tiles whose storage must be made (again) get their bit in `remake`.
int __drawTileLayout(ImageTexSet* set, int32_t w, int32_t h, int32_t sideX, int32_t sideY, int32_t count,
                     uint32_t* remake);

void __drawImageTexFilter(int nearest);
void __drawImageTexEnv(int decal);
void __drawImageTexFilterAll(CellDraw* holder, ImageGeometry* g, int forceNearest);
void __drawImageTexEnvAll(CellDraw* holder, ImageGeometry* g);
int __drawImageTexRelease(CellDraw* holder, ImageTexSet* set);
// Uploads the bitmap (rows of rowLength pixels) into the tiles and compiles the list.
int __drawImageTileList(ImageTexSet* set, const uint8_t* bitmap, int32_t rowLength);
int __drawImageTexturesCreate(Cell* cell, DrawLayer* layer);

// --- slots of an image layer ---
int __drawImageCheck(CellDraw* cell, DrawLayer* layer, const float size[2]);
void __drawImageUpdate(CellDraw* cell);
void __drawImageDraw(gWgt* gliph, CellDraw* cell);
// Cuts what is drawn next to the rectangle 0..w x 0..h of the current model-view coordinates
// (the gliph's) with the four user clip planes; __drawClipOff lifts them.
void __drawClipOn(double w, double h);
void __drawClipOff();
// The displayed width and height of the layer's picture.
void __drawImageShownSize(DrawLayer* layer, int32_t out[2]);
