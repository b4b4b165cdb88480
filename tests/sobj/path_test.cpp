#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sobj/region/path.h"
#include "support_log.h"

namespace {

using V = std::vector<std::pair<float, float>>;

V points(const DataBlockE& b) {
  V v;
  const auto* p = static_cast<const float*>(b.data);
  for (uint32_t i = 0; i < b.count; ++i) v.push_back({p[2 * i], p[2 * i + 1]});
  return v;
}

void expectNear(const V& got, const V& want, float tol = 1e-5f) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tol) << "point " << i;
    EXPECT_NEAR(got[i].second, want[i].second, tol) << "point " << i;
  }
}

struct Blocks {
  DataBlockE vertices;
  DataBlock3 path;
  DataBlockE pts;
  std::vector<float> store;
  explicit Blocks(std::vector<float> v) : store(std::move(v)) {
    vertices.elemSize = path.elemSize = pts.elemSize = 2;
    vertices.count = static_cast<uint32_t>(store.size() / 2);
    vertices.data = store.data();
  }
  ~Blocks() {
    __BlockFreeClear(&path);
    __BlockFreeClear(&pts);
  }
};

TEST(PolylineTrace, UnitStepsAlongEverySegment) {
  {
    Blocks b({0, 0, 3.5f, 1});
    ASSERT_EQ(__sobj_polyline_trace(&b.vertices, &b.path, &b.pts), 1);
    expectNear(points(b.path), {{0, 0}, {3.5f, 1}});
    expectNear(points(b.pts), {{0, 0}, {1, 0.2857143f}, {2, 0.5714286f}});
    EXPECT_EQ(b.path.area2, nullptr);
  }
  {
    // A repeated vertex is skipped; the end of a segment is the next one's start.
    Blocks b({10, 10, 13, 10, 13, 10, 13, 12.5f, 11, 12.5f});
    ASSERT_EQ(__sobj_polyline_trace(&b.vertices, &b.path, &b.pts), 1);
    expectNear(points(b.path), {{0, 0}, {3, 0}, {3, 0}, {3, 2.5f}, {1, 2.5f}});
    expectNear(points(b.pts), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2.5f}, {2, 2.5f}});
  }
  {
    Blocks b({4, 4});
    EXPECT_EQ(__sobj_polyline_trace(&b.vertices, &b.path, &b.pts), 0);
    EXPECT_EQ(b.path.count, 0u);
  }
}

TEST(PolylineTrace, PointBlockThatCannotGrowIsReported) {
  Blocks b({0, 0, 1, 0, 2e8f, 0});
  zolktest::LogCapture log;
  EXPECT_EQ(__sobj_polyline_trace(&b.vertices, &b.path, &b.pts), 0);
  EXPECT_EQ(b.path.count, 3u);
  EXPECT_EQ(b.pts.count, 1u);  // what the first segment wrote stays
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().back(), "@ render polyline(): can`t alloc memory");
}

TEST(PathSamples, OneSegment) {
  DataBlockE out;
  out.elemSize = 2;
  SobjStyle st;
  EXPECT_EQ(__sobj_segment_samples(&out, 0.3f, 0.4f, &st), 1u);  // length 0.5: one sample
  expectNear(points(out), {{0, 0}});
  EXPECT_EQ(__sobj_segment_samples(&out, 0, 0, &st), 0u);
  EXPECT_EQ(__sobj_segment_samples(&out, -3, 4, &st), 5u);
  expectNear(points(out), {{0, 0}, {-0.6f, 0.8f}, {-1.2f, 1.6f}, {-1.8f, 2.4f}, {-2.4f, 3.2f}});
  st.spacing = 0.5f;
  st.perUnit = 2;
  EXPECT_EQ(__sobj_segment_samples(&out, 0, -2, &st), 4u);
  expectNear(points(out), {{0, 0}, {0, -0.5f}, {0, -1}, {0, -1.5f}});
  EXPECT_EQ(__sobj_segment_points(&out, 0, 0.5f), 0u);  // shorter than a unit: no points
  __BlockFreeClear(&out);
}

TEST(PathSamples, SpacingContinuesAcrossVertices) {
  DataBlock3 path;
  path.elemSize = 2;
  // A block with both parallel areas, as the band normals leave it.
  ASSERT_EQ(__BlockGrow3(&path, 4096, 2), 1);
  const float pts[] = {0, 0, 2.5f, 0, 5, 0};
  std::memcpy(path.data, pts, sizeof pts);
  path.count = 3;
  DataBlockE out;
  out.elemSize = 2;
  SobjStyle st;
  ASSERT_EQ(__sobj_path_fill(&out, &path, &st), 1);
  expectNear(points(out), {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  const auto* counts = static_cast<const uint32_t*>(path.area3);
  EXPECT_EQ(counts[0], 3u);
  EXPECT_EQ(counts[1], 2u);

  // A diagonal leg after a short one: the carried offset moves the first sample along it.
  const float bent[] = {0, 0, 0.5f, 0, 0.5f + 3, 4};
  std::memcpy(path.data, bent, sizeof bent);
  ASSERT_EQ(__sobj_path_fill(&out, &path, &st), 1);
  expectNear(points(out), {{0, 0}, {0.8f, 0.4f}, {1.4f, 1.2f}, {2.0f, 2.0f}, {2.6f, 2.8f}, {3.2f, 3.6f}});
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[1], 5u);

  path.count = 2;  // one segment: the plain sampler, its count in the first entry
  ASSERT_EQ(__sobj_path_fill(&out, &path, &st), 1);
  EXPECT_EQ(out.count, 1u);
  EXPECT_EQ(counts[0], 1u);
  path.count = 1;
  EXPECT_EQ(__sobj_path_fill(&out, &path, &st), 0);
  EXPECT_EQ(out.count, 0u);
  __BlockFreeClear(&path);
  __BlockFreeClear(&out);
}

V stepped(DataBlockMask& b, uint32_t from, uint32_t extra) {
  V v;
  const auto* p = static_cast<const float*>(b.data);
  for (uint32_t i = from; i < b.count; i += extra + 1) v.push_back({p[2 * i], p[2 * i + 1]});
  return v;
}

TEST(SteppedLine, WritesAndCountsItsPoints) {
  DataBlockMask b;
  b.elemSize = 2;
  EXPECT_EQ(__sobj_stepped_line(&b, 0, 0, 4, 3, 1, 0), 4u);
  EXPECT_EQ(b.count, 4u);  // the records written, not the room reserved
  expectNear(stepped(b, 0, 0), {{0, 0}, {1, 0}, {2, 1}, {3, 2}});

  // Extra words after every point are left as they are.
  const uint32_t before = b.count;
  EXPECT_EQ(__sobj_stepped_line(&b, 10, 5, -7, 2, -2, 1), 4u);
  EXPECT_EQ(b.count, before + 8);
  expectNear(stepped(b, before, 1), {{10, 5}, {8, 5}, {6, 6}, {4, 6}});
  EXPECT_EQ(b.mask[before], 0);

  const uint32_t y0 = b.count;
  EXPECT_EQ(__sobj_stepped_line(&b, 0, 0, 1, -5, 0, 0), 5u);  // step 0 counts as 1
  expectNear(stepped(b, y0, 0), {{0, 0}, {0.2f, -1}, {0.4f, -2}, {0.6f, -3}, {0.8f, -4}});
  EXPECT_EQ(__sobj_stepped_line(&b, 0, 0, 1.0000001f, 0, 1, 0), 1u);  // a float step above 1 is 1
  EXPECT_EQ(__sobj_stepped_line(&b, 0, 0, 2.5f, 0, 1, 0), 3u);
  EXPECT_EQ(__sobj_stepped_line(&b, 0, 0, 0, 0, 1, 0), 0u);

  // A line that cannot be held takes what fits the block as it stands.
  const uint32_t room = b.capacity / 9;
  const uint32_t have = b.count;
  EXPECT_EQ(__sobj_stepped_line(&b, 0, 0, 1e12f, 0, 1, 0), room - have);
  EXPECT_EQ(b.count, room);
  __BlockFreeClear(&b);
}

}  // namespace
