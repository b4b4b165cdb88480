// The grid page's rules and the information page's size line.
#include "area/gridinfo.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kSpacingMin = 40, kSpacingMax = 800;

// Rows are indexed (color ? 2 : 0) + (bold ? 1 : 0); in each row, the first triple is the grid
// colour and the second is the second colour.
constexpr float kPresets[4][2][3] = {
    {{0.30f, 0.60f, 0.75f}, {0.23f, 0.45f, 0.66f}},
    {{0.35f, 0.75f, 0.92f}, {0.25f, 0.50f, 0.80f}},
    {{0.65f, 0.65f, 0.30f}, {0.50f, 0.50f, 0.17f}},
    {{0.85f, 0.85f, 0.40f}, {0.70f, 0.70f, 0.37f}},
};

// The master is 1 exactly when either axis's grid is on.
void masterSync(AxisStatePair* p) { p->gridMaster = (p->x.gridOn || p->y.gridOn) ? 1 : 0; }

}  // namespace

uint32_t __drawGridSpacingValue(uint32_t v) {
  if (v < kSpacingMin) return kSpacingMin;
  if (v > kSpacingMax) return kSpacingMax;
  // The bounds 40 and 800 are already multiples of 4, so only in-range values need masking: 157
  // becomes 156, and 803 clamps to 800.
  return v & ~3u;
}

int __drawGridSpacingSet(CellDraw* c, AxisRecord* r, int curve, uint32_t typed) {
  if (!r) return 0;
  const int32_t v = static_cast<int32_t>(__drawGridSpacingValue(typed));
  int32_t& word = curve ? r->curveSpacing : r->spacing;
  // An unchanged value skips both the store and the reset callback.
  if (word == v) return 0;
  word = v;
  if (r->reset) r->reset(c, r);
  return 1;
}

void __drawGridStyleSet(AxisRecord* r, uint32_t bold, uint32_t color) {
  if (!r) return;
  const int row = (color ? 2 : 0) + (bold ? 1 : 0);
  std::memcpy(r->gridColor, kPresets[row][0], sizeof r->gridColor);
  std::memcpy(r->secondColor, kPresets[row][1], sizeof r->secondColor);
}

void __drawGridMasterSet(AxisStatePair* p, uint32_t on) {
  if (!p) return;
  p->gridMaster = on ? 1 : 0;
  if (on && !p->x.gridOn && !p->y.gridOn) p->x.gridOn = p->y.gridOn = 1;
}

void __drawGridAxisSet(AxisStatePair* p, int y, uint32_t on) {
  if (!p) return;
  (y ? p->y : p->x).gridOn = on ? 1 : 0;
  // A switch turned off while the master is off leaves the master off; turning x on with the
  // master off sets the master to 1.
  if (p->gridMaster || on) masterSync(p);
}

void __drawInfoSizesText(int32_t x, int32_t y, char* out, size_t size) {
  if (!out || size == 0) return;
  // For example, x=5,y=1 gives "X: 5", but x=0,y=1 gives "XY: 0 x 1".
  if (y >= 2 || (y == 1 && x < 1))
    std::snprintf(out, size, "XY: %d x %d", x, y);
  else if (x > 0)
    std::snprintf(out, size, "X: %d", x);
  else
    std::snprintf(out, size, "Axis: unknow");
}
