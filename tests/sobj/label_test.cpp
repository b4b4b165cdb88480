// Label texts: name part, information part by family, the cut at the family's limit, and the
// second line's points.
#include <gtest/gtest.h>

#include <string>

#include "sobj/label.h"

namespace {

// Wraps a zeroed record whose vertex block points at eight floats owned by this struct. With
// elemSize 2 that is room for four x,y pairs; tests set vertices.count and the floats directly.
struct Obj {
  SobjRecord r{};
  float v[8] = {};
  explicit Obj(int32_t kind, const char* name = nullptr) {
    r.kind = kind;
    r.vertices.data = v;
    r.vertices.elemSize = 2;
    if (name) __xstrAssign(&r.name, name);
  }
  // Releases the name assigned in the constructor; an unnamed record is cleared as well.
  ~Obj() { __xstrClear(&r.name); }
  // Builds the string from the length the label call returns, so the buffer needs no terminator.
  std::string line1() {
    char buf[kSobjLabelBuffer];
    return std::string(buf, __sobj_label_line1(&r, buf));
  }
  std::string line2() {
    char buf[kSobjLabelBuffer];
    return std::string(buf, __sobj_label_line2(&r, buf));
  }
};

TEST(SobjLabel, FirstLineByFamily) {
  Obj line(kSobjPolyLine, "PolyLine 1");
  line.r.vertices.count = 4;
  line.r.measure = 25.0;
  // A is one more than bandStyle.widthLess1: 0 gives A=1 here and 8 gives A=9 for the curve below.
  EXPECT_EQ(line.line1(), "PolyLine 1  [Vrx=4, L=25.0, A=1]");

  Obj curve(kSobjCurve, "Curve 2");
  curve.r.vertices.count = 5;
  curve.r.measure = 100.0;
  curve.r.bandStyle.widthLess1 = 8;
  EXPECT_EQ(curve.line1(), "Curve 2  [CtlPts=5, L=100.0, A=9]");

  Obj rect(kSobjRect);
  rect.r.box[2] = 10.5;
  rect.r.box[3] = 4.0;
  rect.r.measure = 42.0;
  // A null name falls back to the kind name, and the rectangle family shows W, H and S from
  // box[2], box[3] and measure.
  EXPECT_EQ(rect.line1(), "Rect  [W=10.5, H=4.0, S=42.0, A=0]");

  Obj unnamedLine(kSobjQuads);
  EXPECT_EQ(unnamedLine.line1().substr(0, 7), "Lines  ");

  Obj longName(kSobjEllipse, "ThirteenChars");
  // The name is cut to 12 characters before the two-space gap.
  EXPECT_EQ(longName.line1().substr(0, 14), "ThirteenChar  ");

  Obj point(kSobjPoint, "Point 1");
  // A point gets an empty first line even when it has a name.
  EXPECT_EQ(point.line1(), "");
}

TEST(SobjLabel, HugeMeasuresStopAtTheLimit) {
  Obj rect(kSobjRect, "R");
  rect.r.box[2] = 1e300;
  rect.r.box[3] = -1e300;
  rect.r.measure = 1e300;
  const std::string s = rect.line1();
  // The one-character name plus an information part that stops at 100 characters for this family.
  // The polyline family stops at 60.
  EXPECT_EQ(s.size(), 1u + 100u);
  EXPECT_EQ(s.substr(0, 6), "R  [W=");
  Obj line(kSobjPolyLine, "L");
  line.r.measure = 1e300;
  EXPECT_EQ(line.line1().size(), 1u + 60u);
}

TEST(SobjLabel, SecondLinePoints) {
  Obj rect(kSobjRect);
  rect.r.vertices.count = 2;
  rect.v[0] = 10;
  rect.v[1] = 20;
  rect.v[2] = 30;
  rect.v[3] = 45;
  // For a rectangle both points come from its two vertices.
  EXPECT_EQ(rect.line2(), "(10, 20)  (30, 45)");

  Obj el(kSobjEllipse);
  el.r.vertices.count = 2;
  el.v[0] = 2.5f;
  el.v[1] = 1;
  el.r.box[2] = 4;
  el.r.box[3] = 123456789;
  // For an ellipse the second point is the first vertex plus box[2] and box[3]. The values print
  // as floats, so 123456789 + 1 shows as 1.2345679e+08.
  EXPECT_EQ(el.line2(), "(2.5, 1)  (6.5, 1.2345679e+08)");

  Obj line(kSobjPolyLine);
  line.r.vertices.count = 3;
  line.r.box[0] = 0.1;  // shown as a float
  line.r.box[1] = 7;
  line.v[4] = 3;
  line.v[5] = 4;
  // For a polyline the first point comes from box[0..1] and the second from the last vertex (v[4],
  // v[5] of three).
  EXPECT_EQ(line.line2(), "(0.1, 7)  (3, 4)");
}

}  // namespace
