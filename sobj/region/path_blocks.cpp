/*
 * Sizes point blocks in bytes from elemSize floats per point. Both operations compute the exact
 * size and add slack only while the padded size stays within kBlockMaxBytes. A block whose
 * capacity already covers the exact size is reused without allocating.
 */
#include "sobj/region/path_blocks.h"

#include "util/checked.h"

namespace {

constexpr uint64_t kReserveSlack = 64;
constexpr uint64_t kGrowSlack = 128;

// Exact size plus slack while the total stays within the block limit.
bool sizeWithSlack(uint64_t n, uint64_t per, uint64_t slack, uint64_t& need, uint64_t& bytes) {
  // If n * per overflows, the call fails with the block untouched.
  if (!checkedMul(n, per, need)) return false;
  uint64_t more = 0;
  bytes = checkedMul(n + slack, per, more) && more <= kBlockMaxBytes ? more : need;
  return true;
}

}  // namespace

bool __sobj_points_reserve(DataBlockE* b, uint64_t n) {
  const uint64_t per = __sobj_point_bytes(b);
  uint64_t need = 0, bytes = 0;
  if (!sizeWithSlack(n, per, kReserveSlack, need, bytes)) return false;
  // Rewinding data to base is what discards the old contents.
  if (b->base && need <= b->capacity) {
    b->data = b->base;
    return true;
  }
  return __BlockAlloc(b, bytes) != 0;  // nothing is kept: a plain allocation
}

bool __sobj_points_grow(DataBlockE* b, uint64_t n) {
  const uint64_t per = __sobj_point_bytes(b);
  uint64_t need = 0, bytes = 0;
  if (!sizeWithSlack(n, per, kGrowSlack, need, bytes)) return false;
  if (b->base && need <= b->capacity) {
    // An existing data pointer is kept, so points already in use stay where they are.
    if (!b->data) b->data = b->base;
    return true;
  }
  return __BlockGrow(b, bytes, 4) != 0;
}
