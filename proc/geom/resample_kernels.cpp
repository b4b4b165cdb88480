// The five resampling kernels: the entry tests of each mode around the shared frame.
#include "proc/geom/resample.h"
#include "proc/geom/resample_frame.h"

namespace {

using geomframe::GeomFillMode;

bool argsOk(const GeomKernelArgs* a, const CellAreaRequest* r) { return a && a->geom && r; }

// The interpolating modes hand a pure mirror to nearest neighbour; with nothing to do the
// request is not theirs.
int interpolating(GeomKernelArgs* a, CellAreaRequest* r, GeomFillMode mode) {
  if (!argsOk(a, r)) return kStageNotMine;
  const GeomParams* g = a->geom;
  if (!g->rotated && !g->scaling) return g->flipped ? __geom_nearest(a, r) : kStageNotMine;
  return geomframe::run(a, r, 0.5, geomframe::fillFor(mode));
}

}  // namespace

int __geom_nearest(GeomKernelArgs* a, CellAreaRequest* r) {
  if (!argsOk(a, r)) return kStageNotMine;
  if (!a->geom->transform && !a->geom->scaling) return kStageNotMine;
  return geomframe::run(a, r, 0.0, geomframe::fillFor(GeomFillMode::Nearest));
}

int __geom_bilinear(GeomKernelArgs* a, CellAreaRequest* r) { return interpolating(a, r, GeomFillMode::Bilinear); }
int __geom_bicubic(GeomKernelArgs* a, CellAreaRequest* r) { return interpolating(a, r, GeomFillMode::Bicubic); }
int __geom_bicubic_averaging(GeomKernelArgs* a, CellAreaRequest* r) {
  return interpolating(a, r, GeomFillMode::BicubicAveraging);
}
int __geom_bicubic_accurate(GeomKernelArgs* a, CellAreaRequest* r) {
  return interpolating(a, r, GeomFillMode::BicubicAccurate);
}
