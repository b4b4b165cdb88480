/*
 * Backs the conversion tests' type tables and reference readers. One table holds every type and is
 * served as two ordered lists, each built once on first use. Helpers write and read an element's
 * bits in the type's byte order, taking the host to be little-endian. modelRead and modelInvalid
 * build on getBits to decode elements as the kernels should.
 */
#include "support_dconv.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace dconvtest {

namespace {

// Every type once; the two lists below put them in their own orders.
constexpr Type kAll[] = {
    {"S8", 0x2000, 1, false, false, false},   {"U8", 0x3000, 1, false, true, false},
    {"S16", 0x4000, 2, false, false, false},  {"U16", 0x5000, 2, false, true, false},
    {"S32", 0x20000, 4, false, false, false}, {"U32", 0x21000, 4, false, true, false},
    {"S64", 0x80000, 8, false, false, false}, {"U64", 0x81000, 8, false, true, false},
    {"F32", 0x40000, 4, true, false, false},  {"F64", 0x100000, 8, true, false, false},
    {"S16X", 0x4800, 2, false, false, true},  {"U16X", 0x5800, 2, false, true, true},
    {"S32X", 0x20800, 4, false, false, true}, {"U32X", 0x21800, 4, false, true, true},
    {"S64X", 0x80800, 8, false, false, true}, {"U64X", 0x81800, 8, false, true, true},
    {"F32X", 0x40800, 4, true, false, true},  {"F64X", 0x100800, 8, true, false, true},
};

// Picks types by name in the order given; a name missing from kAll is skipped, and a name listed
// twice is taken twice.
std::vector<Type> inOrder(std::initializer_list<const char*> names) {
  std::vector<Type> v;
  for (const char* n : names)
    for (const Type& t : kAll)
      if (std::strcmp(t.name, n) == 0) v.push_back(t);
  return v;
}

}  // namespace

// Built on the first call and shared afterwards.
const std::vector<Type>& sources() {
  static const std::vector<Type> kTypes = inOrder({"S8", "U8", "S16", "U16", "S32", "U32", "S64", "U64", "F32", "F64",
                                                   "S16X", "U16X", "S32X", "U32X", "S64X", "U64X", "F32X", "F64X"});
  return kTypes;
}

const std::vector<Type>& destinations() {
  static const std::vector<Type> kTypes = inOrder({"F64", "F64X", "F32", "F32X", "S64", "S64X", "U64", "U64X", "S32",
                                                   "S32X", "U32", "U32X", "S16", "S16X", "U16", "U16X", "S8", "U8"});
  return kTypes;
}

std::string plainName(const Type& t) {
  std::string s = t.name;
  if (!s.empty() && s.back() == 'X') s.pop_back();
  return s;
}

// The parameter starts zeroed, with scale 1.0, before the selection fills the cell.
DConvCellFields select(DataTypeCode src, DataTypeCode dst) {
  DConvCellFields cell{};
  cell.param.scale = 1.0;
  __DConvInfoSelect(&cell, &cell.param, src, dst);
  return cell;
}

// Example: bits 0x1234 are written as bytes 34 12 for S16 and 12 34 for S16X; bytes above the
// type's size are dropped.
void putBits(const Type& t, uint64_t bits, uint8_t* p) {
  uint8_t b[8];
  std::memcpy(b, &bits, 8);  // the machine is little-endian: low bytes first
  for (int i = 0; i < t.size; ++i) p[i] = t.swapped ? b[t.size - 1 - i] : b[i];
}

// Unused high bytes stay zero, so narrow signed values come back zero-extended.
uint64_t getBits(const Type& t, const uint8_t* p) {
  uint8_t b[8] = {};
  for (int i = 0; i < t.size; ++i) b[i] = t.swapped ? p[t.size - 1 - i] : p[i];
  uint64_t bits;
  std::memcpy(&bits, b, 8);
  return bits;
}

double modelRead(const Type& t, const uint8_t* p) {
  const uint64_t bits = getBits(t, p);
  if (t.isFloat && t.size == 4) {
    float f;
    const uint32_t u = static_cast<uint32_t>(bits);
    std::memcpy(&f, &u, 4);
    return f;
  }
  if (t.isFloat) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  if (t.isUnsigned) return static_cast<double>(bits);  // also above 2^63, rounded
  // Sign extension: for S16, bits 0xFFFF are shifted left by 48 and arithmetically back, giving
  // -1.
  const int shift = 64 - 8 * t.size;
  return static_cast<double>(static_cast<int64_t>(bits << shift) >> shift);
}

bool modelInvalid(const Type& t, const uint8_t* p) {
  if (!t.isFloat) return false;
  const uint64_t bits = getBits(t, p);
  int cls;
  if (t.size == 4) {
    float f;
    const uint32_t u = static_cast<uint32_t>(bits);
    std::memcpy(&f, &u, 4);
    cls = std::fpclassify(f);
  } else {
    double d;
    std::memcpy(&d, &bits, 8);
    cls = std::fpclassify(d);
  }
  // Zeros count as valid; infinities, NaNs and subnormals do not.
  return cls == FP_NAN || cls == FP_INFINITE || cls == FP_SUBNORMAL;
}

}  // namespace dconvtest
