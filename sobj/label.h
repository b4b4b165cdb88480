// The texts of an object's information label: its name and measurements, and on request the
// coordinates of two of its points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sobj/object.h"

// Each line is composed into a scratch buffer of this size.
constexpr size_t kSobjLabelBuffer = 261;
constexpr uint32_t kSobjLabelNameMax = 12;

enum class SobjLabelFamily { None, Line, Area };

// The first line into buf (at least kSobjLabelBuffer bytes); returns its length. 0 for kinds
// without a label.
uint32_t __sobj_label_line1(const SobjRecord* o, char* buf);
// The second line: the two points of the family.
uint32_t __sobj_label_line2(const SobjRecord* o, char* buf);
