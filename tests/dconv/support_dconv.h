// Type tables shared by the conversion tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dconv/dconv.h"

namespace dconvtest {

struct Type {
  const char* name;   // as in the member names: "S16", "F64X"
  DataTypeCode code;
  int size;
  bool isFloat;
  bool isUnsigned;
  bool swapped;
};

// The ten source types, plain and (multi-byte ones) swapped.
const std::vector<Type>& sources();
// The eighteen destinations in the order of the matrix.
const std::vector<Type>& destinations();

// The member name without a trailing X: "S16X" -> "S16".
std::string plainName(const Type& t);

// Runs the selection on a fresh owner.
DConvCellFields select(DataTypeCode src, DataTypeCode dst);

// Elements of a type as bytes in the type's byte order.
void putBits(const Type& t, uint64_t bits, uint8_t* p);
uint64_t getBits(const Type& t, const uint8_t* p);

// The plain model of reading one element: the value before scale and offset, and whether
// it is a float that the validity filter rejects (infinity, NaN, denormal).
double modelRead(const Type& t, const uint8_t* p);
bool modelInvalid(const Type& t, const uint8_t* p);

}  // namespace dconvtest
