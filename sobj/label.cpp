#include "sobj/label.h"

#include <cstdio>
#include <cstring>

namespace {

struct Family {
  const char* defaultName;
  uint32_t limit;
};

constexpr Family kLine = {"Lines", 60};
constexpr Family kArea = {"Rect", 100};

const float* vtx(const SobjRecord* o, uint32_t i) {
  return static_cast<const float*>(o->vertices.data) + size_t{i} * (o->vertices.elemSize ? o->vertices.elemSize : 2);
}

// The record whose box and vertices the numbers come from: the twin in the data's pixels
// when there is one (twin.h); the measure is the object's own, kept in those pixels already.
const SobjRecord* numbersOf(const SobjRecord* o) { return o->twin ? o->twin : o; }

// A number with 8 significant digits; %g drops trailing zeros and a bare decimal point.
int number(char* out, size_t cap, double v) { return std::snprintf(out, cap, "%.8g", v); }

}  // namespace

static SobjLabelFamily __sobj_label_family(int32_t kind) {
  if (kind == kSobjPolyLine || kind == kSobjCurve || (kind >= kSobjSimplex && kind <= kSobjEllipseATSeg))
    return SobjLabelFamily::Line;
  if (__sobj_is_area_kind(kind)) return SobjLabelFamily::Area;
  return SobjLabelFamily::None;
}

uint32_t __sobj_label_line1(const SobjRecord* o, char* buf) {
  const SobjLabelFamily fam = __sobj_label_family(o->kind);
  if (fam == SobjLabelFamily::None) return 0;
  const Family& f = fam == SobjLabelFamily::Line ? kLine : kArea;
  uint32_t len;
  if (o->name) {
    len = static_cast<uint32_t>(__xstrLen(o->name));
    if (len > kSobjLabelNameMax) len = kSobjLabelNameMax;
    std::memcpy(buf, o->name.c_str(), len);
  } else {
    len = static_cast<uint32_t>(std::strlen(f.defaultName));
    std::memcpy(buf, f.defaultName, len);
  }
  char* info = buf + len;
  const size_t room = f.limit + 1;  // at most limit characters and the terminator
  int n;
  if (fam == SobjLabelFamily::Line) {
    const char* fmt = o->kind == kSobjCurve ? "  [CtlPts=%u, L=%.1f, A=%u]" : "  [Vrx=%u, L=%.1f, A=%u]";
    n = std::snprintf(info, room, fmt, o->vertices.count, o->measure, o->bandStyle.widthLess1 + 1);
  } else {
    const SobjRecord* d = numbersOf(o);
    n = std::snprintf(info, room, "  [W=%.1f, H=%.1f, S=%.1f, A=%u]", d->box[2], d->box[3], o->measure,
                      o->bandStyle.widthLess1);
  }
  // A text cut at the limit counts only what was written.
  if (n < 0) n = 0;
  if (static_cast<uint32_t>(n) > f.limit) n = static_cast<int>(f.limit);
  return len + static_cast<uint32_t>(n);
}

uint32_t __sobj_label_line2(const SobjRecord* o, char* buf) {
  const SobjLabelFamily fam = __sobj_label_family(o->kind);
  if (fam == SobjLabelFamily::None || !o->vertices.count) return 0;
  const int32_t kind = o->kind;
  o = numbersOf(o);
  if (!o->vertices.count) return 0;
  double p[4];
  if (fam == SobjLabelFamily::Line) {
    p[0] = static_cast<float>(o->box[0]);
    p[1] = static_cast<float>(o->box[1]);
    const float* last = vtx(o, o->vertices.count - 1);
    p[2] = last[0];
    p[3] = last[1];
  } else {
    const float* a = vtx(o, 0);
    p[0] = a[0];
    p[1] = a[1];
    // A Rect's twin on a turned view is its outline: the opposite corner is the third point.
    const uint32_t far = o->kind == kSobjPolygon ? 2 : 1;
    if (kind == kSobjRect && o->vertices.count > far) {
      p[2] = vtx(o, far)[0];
      p[3] = vtx(o, far)[1];
    } else {
      p[2] = a[0] + o->box[2];
      p[3] = a[1] + o->box[3];
    }
  }
  char num[4][32];
  for (int i = 0; i < 4; ++i) number(num[i], sizeof num[i], p[i]);
  const int n = std::snprintf(buf, kSobjLabelBuffer, "(%s, %s)  (%s, %s)", num[0], num[1], num[2], num[3]);
  if (n < 0) return 0;
  return static_cast<uint32_t>(n) >= kSobjLabelBuffer ? kSobjLabelBuffer - 1 : static_cast<uint32_t>(n);
}
