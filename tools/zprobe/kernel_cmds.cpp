// zprobe commands over the processing kernels: resampling, 3x3 convolution, and range +
// transfer function + palette into RGB. Inputs and outputs are raw native-endian files
// (f64 samples row by row; RGB bytes or 16-bit words).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flow/cellblock.h"
#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"
#include "proc/convolve/convolver.h"
#include "proc/geom/geom_params.h"
#include "proc/geom/resample.h"
#include "tools/zprobe/zprobe.h"
#include "util/block.h"
#include "util/numconv.h"
#include "util/text.h"

namespace {

bool parseDouble(const char* text, double& out) { return zprobe::parseReal(text, out); }

// Sizes are limited to 0 to 0x7fffffff, so a product w*h in long long stays below 2^62 and cannot
// overflow.
bool parseSize(const char* text, long long& out) {
  return zprobe::parseInt64(text, out) && out >= 0 && out <= 0x7fffffff;
}

// Reads w*h doubles in the machine's own byte order, row by row. Bytes past that count are
// ignored. A zero width or height reads nothing and succeeds, though the file must still open.
bool readSamples(const char* path, long long w, long long h, std::vector<double>& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "zprobe: cannot open '%s'\n", path);
    return false;
  }
  out.assign(static_cast<size_t>(w * h), 0.0);
  const size_t got = out.empty() ? 0 : std::fread(out.data(), sizeof(double), out.size(), f);
  std::fclose(f);
  if (got != out.size()) {
    std::fprintf(stderr, "zprobe: '%s' holds fewer than %lld x %lld samples\n", path, w, h);
    return false;
  }
  return true;
}

// A zero byte count still creates an empty file. A failure of either the write or the close gives
// false.
bool writeBytes(const char* path, const void* data, size_t bytes) {
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::fprintf(stderr, "zprobe: cannot write '%s'\n", path);
    return false;
  }
  const bool ok = bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
  return std::fclose(f) == 0 && ok;
}

// The usage line of a command, for a call that cannot be run; exit code 2.
int usage(const char* cmd, const char* args) {
  std::fprintf(stderr, "usage: zprobe %s %s\n", cmd, args);
  return 2;
}

constexpr const char* kResampleUsage =
    "MODE --scale SX SY --angle A [--flip h|v|hv] [--order 0|1] [--substrate V] [--tile-rows N] IN.f64 W H OUT.f64";
constexpr const char* kConvolveUsage = "NAME IN.f64 W H OUT.f64";
constexpr const char* kBitmapUsage =
    "--range LO HI --func N --palette NAME --bits B [--texture16 0|1] [--rows OUT.f64] IN.f64 W H OUT.rgb";

// Stands in for the input cell: delivers the requested area clipped to the image, as a
// block of its own with the area's origin, and reports the cut in the clip flags.
struct ImageSource {
  const double* img = nullptr;
  int64_t W = 0, H = 0;
  CellDataBlock blk;
  std::vector<double> buf;

  // Clips the request to the image. For a 4x3 image and a request at x=-1, y=1, 6 wide and 5 high:
  // x0=0, y0=1, and x1=5 is cut to 4 and y1=6 to 3, setting both cut flags, so the block is 4x2
  // with origin (0,1). A negative origin is clipped without a flag. The end is computed in int64_t
  // so that x + width cannot overflow. Each pull overwrites buf and blk, so a returned block is
  // valid only until the next pull.
  static CellDataBlock* pull(void* user, CellAreaRequest* r) {
    auto* s = static_cast<ImageSource*>(user);
    const int64_t x0 = r->x < 0 ? 0 : r->x, y0 = r->y < 0 ? 0 : r->y;
    int64_t x1 = int64_t{r->x} + r->width, y1 = int64_t{r->y} + r->height;
    if (x1 > s->W) x1 = s->W, r->clip |= kClipWidthCut;
    if (y1 > s->H) y1 = s->H, r->clip |= kClipHeightCut;
    const int64_t w = x1 > x0 ? x1 - x0 : 0, h = y1 > y0 ? y1 - y0 : 0;
    if (!w || !h) r->clip |= kClipEmpty;
    s->buf.assign(static_cast<size_t>(w * h), 0.0);
    for (int64_t j = 0; j < h; ++j)
      std::memcpy(s->buf.data() + j * w, s->img + (y0 + j) * s->W + x0, sizeof(double) * w);
    s->blk = CellDataBlock{};
    s->blk.data = s->buf.data();
    s->blk.channels = 1;
    s->blk.type = kDtFloat64;
    s->blk.x0 = static_cast<int32_t>(x0), s->blk.y0 = static_cast<int32_t>(y0);
    s->blk.fullW = static_cast<int32_t>(w), s->blk.fullH = static_cast<int32_t>(h);
    s->blk.ready = 1;
    return &s->blk;
  }
};

// Short names for the command line beside the modes' own names.
struct ModeAlias {
  const char* alias;
  const char* name;
};
// The short names are matched first and turned into the modes' own names, which are then looked
// up.
constexpr ModeAlias kModeAliases[] = {
    {"nearest", "Nearest Neighbour"},     {"bilinear", "Bilinear"}, {"accurate", "Bicubic [Accurate]"},
    {"averaging", "Bicubic [Averaging]"}, {"bicubic", "Bicubic"},
};

// All comparisons ignore case, so "BILINEAR" becomes "Bilinear". The default mode is tried before
// the null-terminated list.
const GeomMode* findMode(const char* text) {
  for (const ModeAlias& a : kModeAliases)
    if (__strCaseCmp(a.alias, text) == 0) text = a.name;
  if (__strCaseCmp(kGeomModeDefault.name, text) == 0) return &kGeomModeDefault;
  for (const GeomMode* const* m = kGeomModeList; *m; ++m)
    if (__strCaseCmp((*m)->name, text) == 0) return *m;
  return nullptr;
}

// Subtracting 1e-7 before ceil keeps rounding noise from adding a sample: 50.00000001 gives
// 49.99999991, whose ceil is 50. satTrunc clamps the result to the int32_t range.
int64_t extent(double v) { return satTrunc<int32_t>(std::ceil(v - 1e-7)); }

int cmdResample(int argc, char** argv) {
  if (argc < 2) return usage("resample", kResampleUsage);
  const GeomMode* mode = findMode(argv[1]);
  if (!mode) return std::fprintf(stderr, "zprobe: unknown mode '%s'\n", argv[1]), 2;
  double sx = 1, sy = 1, angle = 0, substrate = 0;
  bool haveSub = false;
  long long order = 1, tileRows = 0;
  const char* flip = "";
  std::vector<const char*> pos;
  // Options may appear anywhere after MODE; every other word is positional, in the order IN W H
  // OUT.
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--scale") && i + 2 < argc) {
      if (!parseDouble(argv[i + 1], sx) || !parseDouble(argv[i + 2], sy)) return usage("resample", kResampleUsage);
      i += 2;
    } else if (!std::strcmp(a, "--angle") && i + 1 < argc) {
      if (!parseDouble(argv[++i], angle)) return usage("resample", kResampleUsage);
    } else if (!std::strcmp(a, "--flip") && i + 1 < argc) {
      flip = argv[++i];
    } else if (!std::strcmp(a, "--order") && i + 1 < argc) {
      if (!zprobe::parseInt64(argv[++i], order)) return usage("resample", kResampleUsage);
    } else if (!std::strcmp(a, "--substrate") && i + 1 < argc) {
      if (!parseDouble(argv[++i], substrate)) return usage("resample", kResampleUsage);
      haveSub = true;
    } else if (!std::strcmp(a, "--tile-rows") && i + 1 < argc) {
      if (!parseSize(argv[++i], tileRows)) return usage("resample", kResampleUsage);
    } else {
      pos.push_back(a);
    }
  }
  long long W, H;
  if (pos.size() != 4 || !parseSize(pos[1], W) || !parseSize(pos[2], H)) return usage("resample", kResampleUsage);
  std::vector<double> img;
  if (!readSamples(pos[0], W, H, img)) return 1;

  GeomParams g;
  __geom_params_init(&g);
  // Any nonzero --order selects order 1.
  g.order = order ? 1 : 0;
  __geom_scale_set(&g, 0, sx);
  __geom_scale_set(&g, 1, sy);
  __geom_angle_set(&g, angle);
  // The flip letters are found anywhere in the word, so "hv" and "vh" both flip both ways, and a
  // word with neither letter flips nothing.
  __geom_flip_set(&g, std::strchr(flip, 'h') != nullptr, std::strchr(flip, 'v') != nullptr);
  // The output holds the whole transformed source; its centre maps to the source centre.
  const double c = std::fabs(g.cosine), s = std::fabs(g.sine);
  int64_t outW, outH;
  // Both branches take the bounding box of the turned source. Order 1 scales each source side
  // first (W*scaleX by H*scaleY) and then turns that box. Order 0 turns the unscaled box and
  // scales the output axes afterwards.
  if (g.order) {
    outW = extent(c * W * g.scaleX + s * H * g.scaleY);
    outH = extent(s * W * g.scaleX + c * H * g.scaleY);
  } else {
    outW = extent((c * W + s * H) * g.scaleX);
    outH = extent((s * W + c * H) * g.scaleY);
  }
  // The limit is 2^28 samples, which is 2 GiB of doubles.
  if (uint64_t(outW) * uint64_t(outH) > (uint64_t{1} << 28))
    return std::fprintf(stderr, "zprobe: output of %lld x %lld samples is too large\n", (long long)outW,
                        (long long)outH),
           1;
  // Setting the centre to the middle of the output ties it to the source's centre.
  g.centreX = outW * 0.5;
  g.centreY = outH * 0.5;

  ImageSource src;
  src.img = img.data(), src.W = W, src.H = H;
  CellDataBlock dst;
  GeomKernelArgs args;
  args.io = {&dst, ImageSource::pull, &src};
  args.geom = &g;
  args.srcSize[0] = static_cast<int32_t>(W), args.srcSize[1] = static_cast<int32_t>(H);
  args.substrate = haveSub ? &substrate : nullptr;

  std::vector<double> out(static_cast<size_t>(outW * outH));
  // By default a tile holds about 4 Mi samples: an output 1000 wide gets 4194 rows per tile. A
  // zero width gives one tile of outH rows, and the tile is never under one row.
  if (tileRows <= 0) tileRows = outW ? (4 * 1024 * 1024) / outW : outH;
  if (tileRows <= 0) tileRows = 1;
  int result = 0;
  uint32_t invalid = 0;
  // The loop runs once even when outH is 0, so the mode still sees an empty request; the break at
  // its end then stops it.
  for (int64_t y = 0; y < outH || (y == 0 && outH == 0); y += tileRows) {
    const int64_t rows = outH - y < tileRows ? outH - y : tileRows;
    CellAreaRequest req{
        0, static_cast<int32_t>(y), 0, static_cast<int32_t>(y), static_cast<int32_t>(outW), static_cast<int32_t>(rows),
        0};
    result = mode->process(&args, &req);
    // Processing stops at the first result other than kStageFilled. Invalid flags are ORed over
    // every tile, and each tile's rows are copied in at row y.
    if (result != kStageFilled) break;
    invalid |= dst.invalidFlag;
    if (rows > 0 && outW > 0) std::memcpy(out.data() + y * outW, dst.data, sizeof(double) * outW * rows);
    if (outH == 0) break;
  }
  // dst is reused for every tile and freed only once, here.
  __BlockFreeClear(&dst);
  std::printf("mode=%s\nwidth=%lld\nheight=%lld\nresult=%d\ninvalid=%u\n", mode->name, (long long)outW, (long long)outH,
              result, invalid);
  if (result != kStageFilled) return 1;
  return writeBytes(pos[3], out.data(), out.size() * sizeof(double)) ? 0 : 1;
}

int cmdConvolve(int argc, char** argv) {
  long long W, H;
  // The command takes exactly NAME IN W H OUT.
  if (argc != 6 || !parseSize(argv[3], W) || !parseSize(argv[4], H)) return usage("convolve", kConvolveUsage);
  int target = -1;
  // When names repeat, the last match is kept.
  for (int k = 0; k < kConvKernelCount; ++k)
    if (!std::strcmp(kConvKernels[k].name, argv[1])) target = k;
  if (target < 0) return std::fprintf(stderr, "zprobe: unknown kernel '%s'\n", argv[1]), 2;
  std::vector<double> img;
  if (!readSamples(argv[2], W, H, img)) return 1;

  ConvProcessFn process = nullptr;
  ConvLocal* local = __convolver_local_new(&process);
  if (!local) return 1;
  // The selection is shared and starts at the first kernel: step along to the one named.
  while (__convolver_kernel_current() - kConvKernels < target && __convolver_next(local, 3)) {
  }
  const ConvKernel* k = __convolver_kernel_current();
  ImageSource src;
  src.img = img.data(), src.W = W, src.H = H;
  CellDataBlock dst;
  ConvStageArgs args;
  args.io = {&dst, ImageSource::pull, &src};
  args.local = local;
  CellAreaRequest req{0, 0, 0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H), 0};
  // Without a process function from __convolver_local_new, the result is kStageNotMine and nothing
  // is processed.
  const int result = process ? process(&args, &req) : kStageNotMine;
  std::printf("kernel=%s\ngroup=%s\nmean=%d\n", k->name, __convolver_group_current()->name,
              local->fn == __convolver_mean3 ? 1 : 0);
  // Coefficients are printed only when the kernel does not run through __convolver_mean3.
  if (local->fn != __convolver_mean3) {
    std::printf("coef=");
    for (int n = 0; n < 9; ++n) std::printf("%s%.17g", n ? "," : "", local->coef[n]);
    std::printf("\n");
  }
  std::printf("result=%d\nwidth=%d\nheight=%d\n", result, dst.fullW, dst.fullH);
  // The output is written only for a non-negative result, and its size comes from dst's fullW by
  // fullH, not from W and H.
  const bool ok = result >= 0 && writeBytes(argv[5], dst.data, sizeof(double) * dst.fullW * dst.fullH);
  __BlockFreeClear(&dst);
  __convolver_local_free(local);
  return ok ? 0 : 1;
}

// The hook set in cmdBitmap reads this global, so the --texture16 choice reaches the palette code.
uint32_t gTexture16 = 1;
uint32_t texture16() { return gTexture16; }

// Defaults: range 0 to 1, function 0, 16 bits, texture16 on, palette "Grey".
int cmdBitmap(int argc, char** argv) {
  double range[2] = {0.0, 1.0};
  long long func = 0, bits = 16, tex = 1;
  const char* palette = "Grey";
  const char* rowsPath = nullptr;
  std::vector<const char*> pos;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    bool ok = true;
    if (!std::strcmp(a, "--range") && i + 2 < argc) {
      ok = parseDouble(argv[i + 1], range[0]) && parseDouble(argv[i + 2], range[1]);
      i += 2;
    } else if (!std::strcmp(a, "--func") && i + 1 < argc) {
      ok = zprobe::parseInt64(argv[++i], func);
    } else if (!std::strcmp(a, "--palette") && i + 1 < argc) {
      palette = argv[++i];
    } else if (!std::strcmp(a, "--bits") && i + 1 < argc) {
      ok = zprobe::parseInt64(argv[++i], bits);
    } else if (!std::strcmp(a, "--texture16") && i + 1 < argc) {
      ok = zprobe::parseInt64(argv[++i], tex);
    } else if (!std::strcmp(a, "--rows") && i + 1 < argc) {
      rowsPath = argv[++i];
    } else {
      pos.push_back(a);
    }
    // Each option's value is checked right after it is read, and a bad one ends with the usage
    // line.
    if (!ok) return usage("bitmap", kBitmapUsage);
  }
  long long W, H;
  if (pos.size() != 4 || !parseSize(pos[1], W) || !parseSize(pos[2], H)) return usage("bitmap", kBitmapUsage);
  int palIndex = -1;
  // The palette name must match exactly; the list ends at a null name, and the last match is kept.
  for (int p = 0; kPalettes[p].name; ++p)
    if (!std::strcmp(kPalettes[p].name, palette)) palIndex = p;
  if (palIndex < 0) return std::fprintf(stderr, "zprobe: unknown palette '%s'\n", palette), 2;
  std::vector<double> img;
  if (!readSamples(pos[0], W, H, img)) return 1;

  gTexture16 = tex ? 1 : 0;
  __procTexture16HookSet(texture16);
  RangeState r;
  const uint32_t channels = 1;
  // The range state is set up for a single channel.
  __range_init(nullptr, &r, static_cast<int32_t>(func), &channels);
  __range_set(&r, range);
  PaletteState p;
  __palette_init(nullptr, &p, palIndex);
  __palette_bits_set(&p, static_cast<int32_t>(bits));
  // The palette decides whether output is wide after its bits are set: 6 bytes per pixel (three
  // 16-bit words) when wide, otherwise 3.
  const bool wide = p.rgba.out16 != 0;
  // The row buffer holds W doubles plus 8 spare bytes.
  if (!__BlockEnsure(&r.rowBuf, static_cast<uint64_t>(W) * 8 + 8)) return 1;
  const size_t pixelBytes = wide ? 6 : 3;
  std::vector<uint8_t> out(static_cast<size_t>(W * H) * pixelBytes);
  std::vector<double> rows;
  for (long long j = 0; j < H; ++j) {
    // Each source row goes through the transfer function into r.rowBuf, and the palette then maps
    // that buffer into output row j. With --rows, the transferred rows are kept as well.
    r.func->fn(img.data() + j * W, static_cast<uint32_t>(W), &r);
    if (rowsPath) rows.insert(rows.end(), static_cast<double*>(r.rowBuf.data), static_cast<double*>(r.rowBuf.data) + W);
    p.row(out.data() + j * W * pixelBytes, static_cast<uint32_t>(W), static_cast<const double*>(r.rowBuf.data), &p);
  }
  std::printf(
      "func=%s\npalette=%s\nbits=%d\ntype=0x%X\nlevels=%.17g\nscale=%.17g\nminimum=%.17g\nmaximum=%.17g\n"
      "offset=%.17g\nfactor=%.17g\n",
      r.func->name, p.entry->name, p.bits, wide ? 0x405200u : 0x403200u, p.levels, p.scale, r.minimum, r.maximum,
      r.offset, r.factor);
  // The range state is freed and the hook given back before any file is written.
  __range_free(&r);
  __procTexture16HookSet(__procTexture16HookStandIn());
  // The rows file is written before the RGB file; a failure there means the RGB file is not
  // written.
  if (rowsPath && !writeBytes(rowsPath, rows.data(), rows.size() * sizeof(double))) return 1;
  return writeBytes(pos[3], out.data(), out.size()) ? 0 : 1;
}

}  // namespace

ZPROBE_COMMAND("resample", kResampleUsage, cmdResample);
ZPROBE_COMMAND("convolve", kConvolveUsage, cmdConvolve);
ZPROBE_COMMAND("bitmap", kBitmapUsage, cmdBitmap);
