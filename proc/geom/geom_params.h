// The geometry of one data set (scales, rotation about Z, flips, order of scaling and
// rotation), the rules that keep its derived words consistent, and the mappings from an
// output rectangle to the source pixels it needs.
#pragma once

#include <cstdint>

#include "flow/cellblock.h"
#include "proc/rgba_mask.h"
#include "util/pixelmap.h"

struct GeomParams {
  uint32_t order = 1;    // 1 "Scale->Rotate", 0 "Rotate->Scale"
  uint32_t scaling = 0;  // X or Y scaled
  uint32_t scaledX = 0;
  uint32_t scaledY = 0;
  double scaleX = 1.0;  // output pixels per source pixel, as the user sees it
  double scaleY = 1.0;
  double factorX = 1.0;  // 1 / scale: source pixels per output pixel
  double factorY = 1.0;
  int32_t magX = 1;  // the scale rounded when above 1, else 1
  int32_t magY = 1;
  uint32_t transform = 0;  // rotated or flipped
  uint32_t rotated = 0;
  uint32_t rightAngle = 1;  // a whole multiple of 90 degrees (also without rotation)
  double angle = 0.0;       // degrees, kept in (-360, 360)
  double shiftX = 0.0;      // shift of the source centre, in output pixels
  double shiftY = 0.0;
  double centreX = 0.0;  // the output position that maps to the source centre
  double centreY = 0.0;
  uint32_t flipped = 0;
  uint32_t flipX = 0;  // "H"
  uint32_t flipY = 0;  // "V"
  double cosine = 1.0;
  double sine = 0.0;
};

constexpr const char* kGeomOrderNames[2] = {"Rotate->Scale", "Scale->Rotate"};

// The words that follow the block in its owner (the convertor's Filter part, a view record).
struct GeomOwnerWords {
  uint32_t lock = 0;
  uint32_t link = 0;
  uint32_t modeFlags = 0;  // bit 0: smoothing
  void* owner = nullptr;
};

// The geometry part of a view record: the block, its owner words and the RGBA block.
struct GeomView {
  GeomParams geom;
  GeomOwnerWords words;
  ImageColourRec rgba;
};

constexpr int kGeomResetDone = 0x20000;

// The block as after creation: order 1, unit scales, no rotation, no flips.
void __geom_params_init(GeomParams* g);
// Resets a view record's geometry (Link 1, owner stored, RGBA block initialised).
int __geom_params_reset(void* owner, GeomView* view);

void __geom_angle_set(GeomParams* g, double degrees);
void __geom_flip_apply(GeomParams* g);
void __geom_flip_set(GeomParams* g, uint32_t flipX, uint32_t flipY);
void __geom_scale_set(GeomParams* g, int axis, double v);  // axis 0 X, 1 Y

// Source box of the output rectangle {x, y, width, height} within a source of size {W, H}:
// 1 with the box written back, 0 (rectangle unchanged) when it is empty on both axes.
int __geom_src_box_sr(const GeomParams* g, int32_t rect[4], const int32_t size[2]);  // order 1
int __geom_src_box_rs(const GeomParams* g, int32_t rect[4], const int32_t size[2]);  // order 0
// Maps the request's placement rectangle into the source and clips it: 1 when it reaches
// the source, else 0 with the unclipped box in the request.
int __geom_map_rect(const GeomParams* g, CellAreaRequest* request, const int32_t size[2]);

// The source position each output position takes, as the resampling kernels place their samples
// for an output laid out with this geometry over a source of size {W, H}: the scaled path (no
// rotation) by the factors and flips alone, the rotated one about the centre with the shift.
void __geom_pixel_map(const GeomParams* g, const int32_t size[2], PixelMap* map);
