// zprobe commands over the plane geometry and the slice statistics:
//   region ellipse X0 Y0 X1 Y1 W H
//   polyfill MODE x,y x,y ... [/ x,y ...]
//   clip line X0 Y0 X1 Y1 W H | clip rect X0 Y0 X1 Y1 W H | clip box AX AY AW AH BX BY BW BH
//   stats [--rule R] [--factor F] [--hist 0|1] [--rect X0,Y0,X1,Y1] [--bg X0,Y0,X1,Y1]... FILE.f64 W H
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "proc/slice/slice_stat.h"
#include "sobj/region/geom.h"
#include "sobj/region/region.h"
#include "tools/zprobe/zprobe.h"
#include "util/numconv.h"

namespace {

// Reals in this file are all read through this one call, with its third argument fixed to true.
bool parseReal(const char* text, double& out) { return zprobe::parseReal(text, out, true); }

bool parseInt32(const char* text, int32_t& out) {
  long long v = 0;
  // Rejects values outside int32 instead of letting them wrap.
  if (!zprobe::parseInt64(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// The N numbers after the sub-command's word (argv[2] on).
template <typename T, size_t N>
bool numbers(char** argv, T (&v)[N], bool (*parse)(const char*, T&)) {
  // Reads argv[2] through argv[N+1]. Each caller checks argc first, so every index exists.
  for (size_t i = 0; i < N; ++i)
    if (!parse(argv[2 + i], v[i])) return false;
  return true;
}

// "a,b" or "a,b,c,d" of reals.
bool parseList(const char* text, double* out, int n) {
  std::string s(text);
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const size_t comma = s.find(',', at);
    const bool last = i == n - 1;
    // Every field but the last must end at a comma, and the last must have none. With n=2, "1,2"
    // passes, while "1" and "1,2,3" fail.
    if (last != (comma == std::string::npos)) return false;
    if (!parseReal(s.substr(at, last ? std::string::npos : comma - at).c_str(), out[i])) return false;
    at = comma + 1;
  }
  return true;
}

int bad(const char* cmd, const char* usage) {
  std::fprintf(stderr, "usage: zprobe %s %s\n", cmd, usage);
  return 2;
}

void printRegion(const Region* r) {
  // A null region prints count=0 and nothing else.
  std::printf("count=%u\n", r ? r->count : 0u);
  if (!r) return;
  std::printf("shape=%u\n", RegionShape(r));
  std::printf("extents=%d,%d,%d,%d\n", r->extents.left, r->extents.top, r->extents.right, r->extents.bottom);
  for (uint32_t i = 0; i < r->count; ++i)
    std::printf("rect=%d,%d,%d,%d\n", r->rects[i].left, r->rects[i].top, r->rects[i].right, r->rects[i].bottom);
}

constexpr const char* kRegionUsage = "ellipse X0 Y0 X1 Y1 W H";

int cmdRegion(int argc, char** argv) {
  if (argc != 8 || std::strcmp(argv[1], "ellipse") != 0) return bad("region", kRegionUsage);
  int32_t c[4];
  long long w = 0, h = 0;
  for (int i = 0; i < 4; ++i)
    if (!parseInt32(argv[2 + i], c[i])) return bad("region", kRegionUsage);
  if (!zprobe::parseInt64(argv[6], w) || !zprobe::parseInt64(argv[7], h)) return bad("region", kRegionUsage);
  // Width and height are passed as read, without the int32 check the corners get.
  Region* r = RegionEllipse(nullptr, c[0], c[1], c[2], c[3], w, h);
  if (!r) {
    std::printf("result=0\n");
    return 1;
  }
  printRegion(r);
  RegionFree(r);
  return 0;
}

constexpr const char* kPolyUsage = "MODE x,y x,y ... [/ x,y ...]   (MODE: 2 or winding = non-zero, else even-odd)";

int cmdPolyfill(int argc, char** argv) {
  if (argc < 3) return bad("polyfill", kPolyUsage);
  int mode = kRegionEvenOdd;
  long long m = 0;
  // Besides the three names, any integer is passed through as the raw fill mode.
  if (std::strcmp(argv[1], "winding") == 0 || std::strcmp(argv[1], "nonzero") == 0)
    mode = kRegionWinding;
  else if (std::strcmp(argv[1], "evenodd") == 0)
    mode = kRegionEvenOdd;
  else if (zprobe::parseInt64(argv[1], m))
    mode = static_cast<int>(m);
  else
    return bad("polyfill", kPolyUsage);
  std::vector<float> pts;
  // Starts with one empty polygon. Each "/" opens another, so a trailing "/" adds a polygon with
  // zero points.
  std::vector<uint32_t> counts(1, 0);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "/") == 0) {
      counts.push_back(0);
      continue;
    }
    double p[2];
    if (!parseList(argv[i], p, 2)) return bad("polyfill", kPolyUsage);
    pts.push_back(static_cast<float>(p[0]));
    pts.push_back(static_cast<float>(p[1]));
    ++counts.back();
  }
  // Points go in as x,y float pairs. counts gives the polygon sizes in order, so a hypothetical
  // run "1,1 2,2 / 3,3" passes counts {2,1}.
  Region* r = RegionFillPolygon(nullptr, pts.data(), counts.data(), static_cast<uint32_t>(counts.size()), mode);
  printRegion(r);
  RegionFree(r);
  return 0;
}

constexpr const char* kClipUsage =
    "line X0 Y0 X1 Y1 W H | rect X0 Y0 X1 Y1 W H | box AX AY AW AH BX BY BW BH";

int cmdClip(int argc, char** argv) {
  if (argc < 2) return bad("clip", kClipUsage);
  const std::string what = argv[1];
  // Each sub-command checks its own argument count. A known word with the wrong count falls
  // through to the usage message.
  if (what == "line" && argc == 8) {
    double v[6];
    if (!numbers(argv, v, parseReal)) return bad("clip", kClipUsage);
    GeomPoint p0{v[0], v[1]}, p1{v[2], v[3]};
    const int res = geomLineClip(&p0, &p1, v[4], v[5]);
    std::printf("result=%d\np0=%.15g,%.15g\np1=%.15g,%.15g\n", res, p0.x, p0.y, p1.x, p1.y);
    return 0;
  }
  if (what == "rect" && argc == 8) {
    int32_t v[6];
    if (!numbers(argv, v, parseInt32)) return bad("clip", kClipUsage);
    GeomIRect r{v[0], v[1], v[2], v[3]};
    const GeomISize size{v[4], v[5]};
    const int res = geomRectClip(&r, &size);
    std::printf("result=%d\nrect=%d,%d,%d,%d\n", res, r.x0, r.y0, r.x1, r.y1);
    return 0;
  }
  if (what == "box" && argc == 10) {
    double v[8];
    if (!numbers(argv, v, parseReal)) return bad("clip", kClipUsage);
    GeomBox a{v[0], v[1], v[2], v[3]};
    const GeomBox b{v[4], v[5], v[6], v[7]};
    const int res = geomRectIntersect(&a, &b);
    std::printf("result=%d\nbox=%.15g,%.15g,%.15g,%.15g\n", res, a.x, a.y, a.w, a.h);
    return 0;
  }
  return bad("clip", kClipUsage);
}

constexpr const char* kStatsUsage =
    "[--rule R] [--factor F] [--hist 0|1] [--rect X0,Y0,X1,Y1] [--bg X0,Y0,X1,Y1]... FILE.f64 W H";

bool rectArg(const char* text, IRect& r) {
  double v[4];
  if (!parseList(text, v, 4)) return false;
  int32_t c[4];
  for (int i = 0; i < 4; ++i) {
    // Saturating and comparing back rejects fractions and values beyond int32: "1.5" truncates to
    // 1, and 3e9 saturates to INT32_MAX, so both fail.
    c[i] = satTrunc<int32_t>(v[i]);
    if (static_cast<double>(c[i]) != v[i]) return false;
  }
  r = IRect{c[0], c[1], c[2], c[3]};
  return true;
}

// Shown as UTF-8: the toolkit draws the label byte 0x88 as a sigma.
std::string labelText(const char* label) {
  std::string s;
  for (const char* p = label; *p; ++p) {
    if (static_cast<unsigned char>(*p) == 0x88)
      s += "\xcf\x83";
    else
      s += *p;
  }
  return s;
}

int cmdStats(int argc, char** argv) {
  SliceStatTask task;
  std::vector<IRect> bg;
  IRect rect{};
  bool haveRect = false;
  std::vector<const char*> pos;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    long long n = 0;
    double f = 0;
    // A known option with a missing or unparsable value is not consumed. It then matches the "--"
    // branch below and ends in the usage message.
    if (a == "--rule" && hasValue && zprobe::parseInt64(argv[i + 1], n) && n >= 0 && n <= UINT32_MAX) {
      task.rule = static_cast<uint32_t>(n);
      ++i;
    } else if (a == "--factor" && hasValue && parseReal(argv[i + 1], f)) {
      task.factor = f;
      ++i;
    } else if (a == "--hist" && hasValue && zprobe::parseInt64(argv[i + 1], n)) {
      task.histogram = n != 0;
      ++i;
    } else if (a == "--rect" && hasValue && rectArg(argv[i + 1], rect)) {
      haveRect = true;
      ++i;
    } else if (a == "--bg" && hasValue) {
      IRect r{};
      if (!rectArg(argv[i + 1], r)) return bad("stats", kStatsUsage);
      bg.push_back(r);
      ++i;
    } else if (a.rfind("--", 0) == 0) {
      return bad("stats", kStatsUsage);
    } else {
      pos.push_back(argv[i]);
    }
  }
  long long w = 0, h = 0;
  // Width and height must be positive and fit int32, since the default bounds store them as IRect
  // coordinates.
  if (pos.size() != 3 || !zprobe::parseInt64(pos[1], w) || !zprobe::parseInt64(pos[2], h) || w <= 0 || h <= 0 ||
      w > INT32_MAX || h > INT32_MAX)
    return bad("stats", kStatsUsage);
  // Both factors are at most INT32_MAX, so the product fits in 64 bits.
  const uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  // The block limit is in bytes, so it is divided by the sample size.
  if (n > kBlockMaxBytes / sizeof(double)) {
    std::fprintf(stderr, "zprobe stats: %lld x %lld samples exceed the block limit\n", w, h);
    return 1;
  }
  std::vector<double> data(n);
  FILE* fp = std::fopen(pos[0], "rb");
  if (!fp) {
    std::fprintf(stderr, "zprobe stats: cannot open %s\n", pos[0]);
    return 1;
  }
  // Reads raw doubles in host byte order. A short file is rejected, and bytes past w*h samples are
  // ignored.
  const size_t got = std::fread(data.data(), sizeof(double), n, fp);
  std::fclose(fp);
  if (got != n) {
    std::fprintf(stderr, "zprobe stats: %s holds %zu of %llu samples\n", pos[0], got,
                 static_cast<unsigned long long>(n));
    return 1;
  }
  SliceSamples src;
  src.data = data.data();
  src.width = static_cast<uint32_t>(w);
  src.height = static_cast<uint32_t>(h);
  // Rows are packed back to back, one width apart.
  src.stride = src.width;
  SliceArea area;
  area.count = 1;
  // Without --rect the area is the whole image, given as one rectangle that points at bounds
  // itself.
  area.bounds = haveRect ? rect : IRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  area.rects = &area.bounds;
  // With no --bg, data() may be null, paired with a count of 0.
  area.background = bg.data();
  area.backgroundCount = static_cast<uint32_t>(bg.size());

  SliceStatValues v;
  SliceStatWork work;
  const int res = __stat_Average(&v, &work, &src, &area, &task);
  std::printf("result=%d\n", res);
  // The lines are printed only for a result of 2 or more. A result of 1 still exits with 0, and
  // the work buffers are freed in every case.
  if (res >= 2) {
    char text[32];
    for (uint32_t i = 0; i < kStatLines; ++i) {
      __stat_FormatLine(&v, i, text, sizeof text);
      std::printf("%s\t%s\n", labelText(kStatLabels[i]).c_str(), text);
    }
  }
  __stat_WorkFree(&work);
  return res >= 1 ? 0 : 1;
}

ZPROBE_COMMAND("region", kRegionUsage, cmdRegion);
ZPROBE_COMMAND("polyfill", kPolyUsage, cmdPolyfill);
ZPROBE_COMMAND("clip", kClipUsage, cmdClip);
ZPROBE_COMMAND("stats", kStatsUsage, cmdStats);

}  // namespace
