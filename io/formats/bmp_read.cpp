// The BMP read slot: header test, decoder choice and decoding into a temporary raw file of
// one value per pixel (the sum of red, green and blue).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "io/formats/bmp.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "util/file.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/numconv.h"

namespace {

constexpr uint32_t kOpenStrictOffset = 0x40008;

uint32_t le32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool skipBytes(FILE* f, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (std::fgetc(f) == EOF) return false;
  return true;
}

// A bitmap whose depth or compression has no decoder: the reason is the user's, not a question
// whether to open the file as raw data.
void notSupported(const char* path, int bits, uint32_t compression) {
  const char* what = compression == 4 ? "Jpeg" : compression == 5 ? "Png" : "";
  __cell_input_Refuse("\"%s\": not supported format (bitsPixel %d, compression %s 0x%X)", __nameMarked(path).c_str(),
                      bits, what, compression);
}

void freePalette(BmpState* s) {
  std::free(s->palette);
  s->palette = nullptr;
}

int bitsOfType(DataTypeCode t) { return (t & kDtInt32) ? 32 : (t & kDtInt16) ? 16 : 8; }

}  // namespace

static void __frm_BmpMaskShifts(BmpState* s) {
  BmpHeader* h = s->header;
  int widest = 0;
  for (int c = 0; c < 4; ++c) {
    if (s->bitsPixel == 16) s->mask[c] &= 0xFFFF;
    const uint32_t m = s->mask[c];
    s->shiftRight[c] = m ? __builtin_ctz(m) : 0;
    h->maskWidth[c] = __builtin_popcount(m);
    if (c < 3 && h->maskWidth[c] > widest) widest = h->maskWidth[c];
  }
  if (s->bitsPixel == 32) s->decodeType = widest <= 8 ? kDtInt8 : widest <= 16 ? kDtInt16 : kDtInt32;
  const int bits = bitsOfType(s->decodeType);
  for (int c = 0; c < 4; ++c) {
    const int w = h->maskWidth[c];
    // A channel is scaled up to the decoder's width; a wider one is cut down to it. The shift
    // is the difference of the widths: ceil(log2(range / max)) overflows channels of 1 to 4
    // bits (a 4-bit 15 would become 480 in an 8-bit value).
    if (w > bits) {
      s->shiftRight[c] += w - bits;
      s->shiftLeft[c] = 0;
    } else {
      s->shiftLeft[c] = w ? bits - w : 0;
    }
  }
  h->decodeType = s->decodeType;
}

namespace {

// What the info header says.
struct BmpInfo {
  uint32_t size;
  int64_t width;
  int64_t height;
  int bits;
  uint32_t compression;
  uint32_t colorsUsed;
  uint32_t ppmX, ppmY;
  uint32_t headerEnd;  // file position after the info header (and masks or palette, later)
  uint32_t pos;        // file position reached
};

// The 14-byte file header: signature and data offset.
int readFileHeader(BmpState* s) {
  uint8_t fh[14];
  if (std::fread(fh, 1, 14, s->file) != 14) return kBmpNotBitmap;
  static const char* const kSigs[] = {"BM", "BA", "IC", "PI", "CI", "CP"};
  bool sig = false;
  for (const char* k : kSigs) sig |= fh[0] == k[0] && fh[1] == k[1];
  if (!sig) return kBmpNotBitmap;
  s->dataOffset = le32(fh + 10);
  if (s->dataOffset < 22 && (s->openFlags & kOpenStrictOffset)) return kBmpNotBitmap;
  return kIoDone;
}

// The core (12-byte) or the Windows (40 bytes and longer) info header.
int readInfoHeader(BmpState* s, BmpInfo* in) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, s->file) != 4) return kBmpNotBitmap;
  in->size = le32(b);
  if (in->size <= 4) return kBmpNotBitmap;
  s->bottomUp = 1;
  uint8_t ih[36];
  if (in->size == 12) {
    if (std::fread(ih, 1, 8, s->file) != 8) return kBmpNotBitmap;
    in->width = le16(ih);
    in->height = le16(ih + 2);
    in->bits = le16(ih + 6);
    in->headerEnd = 26;
    s->header->os2 = 1;
  } else if (in->size >= 40) {
    if (std::fread(ih, 1, 36, s->file) != 36) return kBmpNotBitmap;
    // Compared as 64-bit values: INT_MIN has no positive counterpart in 32 bits.
    const int64_t w = static_cast<int32_t>(le32(ih));
    const int64_t ht = static_cast<int32_t>(le32(ih + 4));
    in->width = w < 0 ? -w : w;
    s->bottomUp = ht >= 0;
    in->height = ht < 0 ? -ht : ht;
    in->bits = le16(ih + 10);
    in->compression = le32(ih + 12);
    in->ppmX = le32(ih + 20);
    in->ppmY = le32(ih + 24);
    in->colorsUsed = le32(ih + 28);
    in->headerEnd = 54;
  } else {
    return kBmpNotBitmap;
  }
  in->pos = 14 + 4 + (in->size == 12 ? 8 : 36);
  return kIoDone;
}

// Which compressions a depth allows, with the default masks of the depths that have them.
int checkDepth(BmpState* s, const BmpInfo& in, const char* path) {
  BmpHeader* h = s->header;
  const uint32_t c = in.compression;
  s->decodeType = kDtInt8;
  h->channels = 3;
  h->type = kDtInt8 | kDtUnsigned;
  auto refuse = [&] {
    notSupported(path, in.bits, c);
    return kBmpBadCompression;
  };
  switch (in.bits) {
    case 1:
      return c == kBmpNone ? kIoDone : refuse();
    case 4:
      return c == kBmpNone || c == kBmpRle4 ? kIoDone : refuse();
    case 8:
      return c == kBmpNone || c == kBmpRle8 ? kIoDone : refuse();
    case 16:
      if (c == kBmpNone) s->mask[0] = 0x7C00, s->mask[1] = 0x3E0, s->mask[2] = 0x1F;
      else if (c != kBmpBitFields) return refuse();
      h->type = kDtInt16 | kDtUnsigned;
      return kIoDone;
    case 24:
      if (c != kBmpNone) return refuse();
      s->mask[0] = 0xFF0000, s->mask[1] = 0xFF00, s->mask[2] = 0xFF;
      return kIoDone;
    case 32:
      if (c == kBmpNone) {
        s->mask[0] = 0xFF0000, s->mask[1] = 0xFF00, s->mask[2] = 0xFF;
        h->type = kDtInt32 | kDtUnsigned;
      } else if (c == kBmpBitFields) {
        h->channels = 4;
      } else {
        return refuse();
      }
      return kIoDone;
    default:
      notSupported(path, in.bits, c);
      return kIoUnsupported;
  }
}

// More than 8 bits per pixel: the bit-field masks (or the fixed ones) and their shifts.
int readMasks(BmpState* s, BmpInfo* in) {
  BmpHeader* h = s->header;
  s->channels = 3;
  if (in->compression != kBmpBitFields) {
    if (in->size > 40) {
      if (!skipBytes(s->file, in->size - 40)) return kBmpNotBitmap;
      in->pos += in->size - 40;
    }
    if (in->compression == kBmpNone) __frm_BmpMaskShifts(s);
    in->headerEnd = in->pos;
    return kIoDone;
  }
  // The masks follow the 40-byte header (inside a longer one, or after it).
  if (static_cast<int64_t>(s->dataOffset) - in->headerEnd < 12) return kBmpNotBitmap;
  uint8_t m[16];
  if (std::fread(m, 1, 12, s->file) != 12) return kBmpNotBitmap;
  in->pos += 12;
  s->mask[0] = le32(m), s->mask[1] = le32(m + 4), s->mask[2] = le32(m + 8);
  if (static_cast<int64_t>(s->dataOffset) - in->headerEnd >= 16) {
    if (std::fread(m + 12, 1, 4, s->file) != 4) return kBmpNotBitmap;
    in->pos += 4;
    s->mask[3] = le32(m + 12);
    if (s->mask[3]) h->channels = 4;
  }
  in->headerEnd = in->pos;
  __frm_BmpMaskShifts(s);
  return kIoDone;
}

// 8 bits per pixel or fewer: the palette, left zero when it would run into the pixels.
int readPalette(BmpState* s, BmpInfo* in) {
  s->channels = 1;
  if (in->size > 40) {
    if (!skipBytes(s->file, in->size - 40)) return kBmpNotBitmap;
    in->pos += in->size - 40;
  }
  in->headerEnd = in->pos;
  s->paletteCount = 1 << in->bits;
  if (in->colorsUsed && in->colorsUsed < static_cast<uint32_t>(s->paletteCount))
    s->paletteCount = static_cast<int32_t>(in->colorsUsed);
  s->palette = static_cast<BmpPaletteEntry*>(std::calloc(256, sizeof(BmpPaletteEntry)));
  if (!s->palette) return kIoNoMemory;
  const uint32_t entry = in->size == 12 ? 3 : 4;
  const uint64_t palEnd = in->headerEnd + static_cast<uint64_t>(entry) * static_cast<uint64_t>(s->paletteCount);
  if (palEnd > s->dataOffset) return kIoDone;
  for (int i = 0; i < s->paletteCount; ++i) {
    uint8_t e[4];
    if (std::fread(e, 1, entry, s->file) != entry) return kBmpShortPalette;
    s->palette[i] = {e[2], e[1], e[0], static_cast<uint8_t>(entry == 3 ? 255 : e[3])};
  }
  in->headerEnd = static_cast<uint32_t>(palEnd);
  return kIoDone;
}

// Moves to the pixel data when the headers end before it.
int skipToData(BmpState* s, const BmpInfo& in, const char* path) {
  const bool corrupt = in.headerEnd < s->dataOffset ? !skipBytes(s->file, s->dataOffset - in.headerEnd)
                                                     : in.headerEnd > s->dataOffset && (s->openFlags & kOpenStrictOffset);
  if (!corrupt) return kIoDone;
  // The headers were read: the file is a bitmap whose pixels are not where it says.
  if (in.headerEnd < s->dataOffset)
    __cell_input_Refuse("\"%s\": Corrupt file: its pixel data would begin at byte %u, past its end",
                        __nameMarked(path).c_str(), s->dataOffset);
  else
    __cell_input_Refuse("\"%s\": Corrupt file: its pixel data would begin at byte %u, inside its headers",
                        __nameMarked(path).c_str(), s->dataOffset);
  return kBmpCorrupt;
}

int32_t dpiOf(uint32_t ppm) {
  const double v = std::trunc(static_cast<double>(ppm) * 0.0254000514892096 + 0.5);
  return v <= 1.0 ? 0 : satTrunc<int32_t>(v);
}

}  // namespace

// kIoDone, or a refusal (kBmpNotBitmap, kBmpBadCompression, kIoUnsupported, kBmpShortPalette,
// kBmpCorrupt, kIoBadSize, kIoNoMemory).
static int __frm_BmpTestType(BmpState* s, const char* path) {
  BmpInfo in{};
  int r = readFileHeader(s);
  const bool signature = r == kIoDone;
  if (r == kIoDone) r = readInfoHeader(s, &in);
  // A bitmap's signature and header size, then the end of the file inside the headers, their
  // masks or their palette: a bitmap cut short, not a file of another kind.
  auto cutShort = [&](int code) {
    if ((code != kBmpNotBitmap && code != kBmpShortPalette) || !signature || !(in.size == 12 || in.size >= 40) ||
        !std::feof(s->file))
      return false;
    __cell_input_Refuse("\"%s\": the file ends inside the headers of its bitmap", __nameMarked(path).c_str());
    return true;
  };
  if (cutShort(r)) return r;
  if (r != kIoDone) return r;
  // A header read whole that gives no pixels, or more than a size can count, is a bitmap that
  // cannot be shown: said, not offered as some other kind of file.
  if (in.width == 0 || in.height == 0 || in.width > INT32_MAX || in.height > INT32_MAX) {
    __cell_input_Refuse("\"%s\": Not supported size [%lld x %lld] of the data", __nameMarked(path).c_str(),
                        static_cast<long long>(in.width), static_cast<long long>(in.height));
    return kIoBadSize;
  }
  r = checkDepth(s, in, path);
  if (r != kIoDone) return r;
  s->bitsPixel = in.bits;
  r = in.bits > 8 ? readMasks(s, &in) : readPalette(s, &in);
  if (cutShort(r)) return r;
  if (r == kIoDone) r = skipToData(s, in, path);
  if (r != kIoDone) return r;
  BmpHeader* h = s->header;
  s->width = s->widthRead = in.width;
  s->height = s->heightRead = in.height;
  h->sizeX = static_cast<int32_t>(in.width);
  h->sizeY = static_cast<int32_t>(in.height);
  h->bits = in.bits;
  h->compression = in.compression;
  h->paletteCount = s->paletteCount;
  h->decodeType = s->decodeType;
  for (int c = 0; c < 4; ++c) h->mask[c] = s->mask[c];
  h->dpiX = dpiOf(in.ppmX);
  h->dpiY = dpiOf(in.ppmY);
  return kIoDone;
}

// 1 when a row decoder was chosen, 0 when the layout has none.
static int __frm_BmpPickDecoder(BmpState* s) {
  s->decoder = nullptr;
  const bool pal = s->palette != nullptr;
  const uint32_t c = s->header->compression;
  const int b = s->bitsPixel;
  if (c == kBmpNone) {
    if ((b == 1 || b == 4 || b == 8) && pal) s->decoder = __bmp_RowsIndexed;
    else if (b == 16) s->decoder = __bmp_Rows555;
    else if (b == 24) s->decoder = __bmp_Rows24;
    else if (b == 32) s->decoder = __bmp_Rows32;
  } else if (c == kBmpRle8 && b == 8 && pal) {
    s->decoder = __bmp_RowsRle8;
  } else if (c == kBmpRle4 && b == 4 && pal) {
    s->decoder = __bmp_RowsRle4;
  } else if (c == kBmpBitFields) {
    if (b == 16) {
      if (s->mask[0] == 0x7C00 && s->mask[1] == 0x3E0 && s->mask[2] == 0x1F) s->decoder = __bmp_Rows555;
      else if (s->mask[0] || s->mask[1] || s->mask[2]) s->decoder = __bmp_Rows16Mask;
    } else if (b == 32 && (s->mask[0] || s->mask[1] || s->mask[2])) {
      s->decoder = s->decodeType == kDtInt8 ? __bmp_Rows32Mask8
                   : s->decodeType == kDtInt16 ? __bmp_Rows32Mask16 : __bmp_Rows32Mask32;
    }
  }
  return s->decoder ? 1 : 0;
}

namespace {

// The bytes of run-length codes that give pixels, from the current position (which stays):
// the codes up to the end-of-bitmap code, the end of the file, or the code that completes
// the last row, walked as the decoder walks them. Bytes before the codes or after them give
// nothing, however many there are.
int64_t rleCodeBytes(const BmpState* s) {
  FILE* f = s->file;
  const off_t start = ftello(f);
  const bool four = s->header->compression == kBmpRle4;
  const int64_t w = s->width;
  int64_t bytes = 0, x = 0, y = 0;
  while (y < s->height) {
    const int a = std::fgetc(f), b = std::fgetc(f);
    if (b == EOF) break;
    bytes += 2;
    if (a > 0 || b >= 3) {
      // A run, or b pixels given one by one (padded to 16 bits).
      const int64_t n = a > 0 ? a : b;
      x = std::min(w, x + n);
      if (a == 0) {
        const int64_t given = four ? (n + 1) / 2 : n;
        bytes += given + (given & 1);
        if (fseeko(f, static_cast<off_t>(given + (given & 1)), SEEK_CUR) != 0) break;
      }
    } else if (b == 0) {
      ++y, x = 0;
    } else if (b == 1) {
      break;
    } else {
      const int dx = std::fgetc(f), dy = std::fgetc(f);
      if (dy == EOF) break;
      bytes += 2;
      const int64_t pos = y * w + x + int64_t{dy} * w + dx;
      y = pos / w, x = pos % w;
    }
  }
  if (fseeko(f, start, SEEK_SET) != 0) return 0;
  return bytes;
}

// Run-length codes fill rows, deltas and the rest of the bitmap with zeros for two bytes:
// a declared size far beyond what the codes could give is refused before anything is
// written (a 60-byte file must not become a gigabyte, nor one padded to a megabyte).
bool rleBomb(const BmpState* s, int64_t pixels) {
  const uint32_t c = s->header->compression;
  if (c != kBmpRle8 && c != kBmpRle4) return false;
  return pixels > kBmpRleFreePixels && pixels / kBmpRlePixelsPerByte > rleCodeBytes(s);
}

// One decoded row as the values the file keeps: the sum of red, green and blue (of the
// palette entry for indexed rows), as floats, or as doubles for 32-bit channels.
void rowValues(const BmpState* s, const uint8_t* row, int elem, bool wide, uint8_t* dst) {
  const int64_t w = s->width;
  if (wide) {
    const auto* p = reinterpret_cast<const uint32_t*>(row);
    for (int64_t x = 0; x < w; ++x) {
      const double v = double(p[3 * x]) + double(p[3 * x + 1]) + double(p[3 * x + 2]);
      std::memcpy(dst + 8 * x, &v, 8);
    }
    return;
  }
  for (int64_t x = 0; x < w; ++x) {
    uint32_t sum;
    if (s->channels == 1) {
      const BmpPaletteEntry& e = s->palette[row[x]];
      sum = uint32_t(e.r) + e.g + e.b;
    } else if (elem == 1) {
      sum = uint32_t(row[3 * x]) + row[3 * x + 1] + row[3 * x + 2];
    } else {
      const auto* p = reinterpret_cast<const uint16_t*>(row);
      sum = uint32_t(p[3 * x]) + p[3 * x + 1] + p[3 * x + 2];
    }
    const float v = static_cast<float>(sum);
    std::memcpy(dst + 4 * x, &v, 4);
  }
}

// Up to `want` rows from the decoder into chunk: the rows it completed, 0 when it threw.
int64_t __frm_BmpReadRows(BmpState* s, uint8_t* chunk, int64_t want) {
  try {
    return s->decoder(chunk, want, s);
  } catch (...) {
    return 0;
  }
}

// Decodes every row into the temporary file: kIoEmpty nothing decoded, kIoDone all rows,
// kIoPartly fewer rows than the height or a write that fell short; negative on failure.
int __frm_BmpDecode(BmpState* s, IOFile* out, const char* path) {
  const int64_t w = s->width, hgt = s->height;
  int64_t pixels = 0;
  if (w == 0 || w > kBmpMaxWidth || hgt == 0 || s->channels > 3 || __builtin_mul_overflow(w, hgt, &pixels) ||
      pixels > kBmpMaxPixels || rleBomb(s, pixels)) {
    // The path goes in with %s: the line's "s%" of old was a broken conversion.
    __cell_input_Refuse("\"%s\": Not supported size [%d x %d] of the data", __nameMarked(path).c_str(),
                        static_cast<int>(w), static_cast<int>(hgt));
    return kIoBadSize;
  }
  // Rows are decoded a chunk at a time; the decoders fill every row they complete, so the
  // buffers need no clearing (a truncated file must not cost the memory of its whole size).
  const int64_t chunk = std::max<int64_t>(1, std::min<int64_t>(kBmpChunkPixels / w, hgt));
  const int elem = s->channels == 1 ? 1 : bitsOfType(s->decodeType) / 8;
  const bool wide = s->channels == 3 && (s->decodeType & kDtInt32);
  s->finalType = wide ? (kDtPixel | kDtFloat64) : (kDtPixel | kDtFloat32);
  const int64_t valueBytes = wide ? 8 : 4;
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[static_cast<size_t>((chunk + 1) * w * s->channels * elem)]);
  std::unique_ptr<uint8_t[]> values(new (std::nothrow) uint8_t[static_cast<size_t>(chunk * w * valueBytes)]);
  if (!buf || !values) return kIoNoMemory;
  bool shortWrite = false;
  s->rowsDone = 0;
  while (s->rowsDone < s->height && !shortWrite) {
    const int64_t want = std::min(chunk, s->height - s->rowsDone);
    const int64_t got = __frm_BmpReadRows(s, buf.get(), want);
    // The rows of a chunk go out in one write.
    for (int64_t r = 0; r < got; ++r)
      rowValues(s, buf.get() + r * w * s->channels * elem, elem, wide, values.get() + r * w * valueBytes);
    const int64_t bytes = got * w * valueBytes;
    const int64_t written = bytes ? __IOWrite(out, values.get(), static_cast<uint64_t>(bytes)) : 0;
    shortWrite = written != bytes;
    s->rowsDone += (shortWrite ? std::max<int64_t>(written, 0) : bytes) / (w * valueBytes);
    if (got < want) {
      s->height = s->rowsDone;
      break;
    }
  }
  // A write that fell short (a full disk, a size limit) ends the decoding: the rows written
  // form the image.
  if (s->rowsDone > 1 && s->bottomUp) {
    const int r = __fileShift(out->handle, static_cast<uint32_t>(w), static_cast<uint32_t>(s->rowsDone), s->finalType);
    if (r != 1) return kBmpNotReordered;
  }
  s->header->sizeX = static_cast<int32_t>(w);
  s->header->sizeY = static_cast<int32_t>(s->rowsDone);
  if (shortWrite) return kIoPartly;
  if (s->rowsDone == 0) return kIoEmpty;
  return s->rowsDone == s->heightRead ? kIoDone : kIoPartly;
}

}  // namespace

namespace {

// One reading of a bitmap: whatever it holds is released on every way out.
struct BmpRead {
  BmpState s{};
  BmpHeader* header = nullptr;
  ~BmpRead() {
    if (s.file) std::fclose(s.file);
    freePalette(&s);
    std::free(header);
  }
};

}  // namespace

int __frm_ReadBmp(IORequest* req) {
  BmpRead b;
  b.s.file = __IOStreamOpen(req->path);
  if (!b.s.file) return kIoNoAccess;
  b.header = static_cast<BmpHeader*>(std::calloc(1, sizeof(BmpHeader)));
  if (!b.header) return kIoNoMemory;
  BmpHeader* h = b.header;
  h->size = kHdrSizeBmp;
  h->bytes = sizeof(BmpHeader);
  h->kind = kKindBmp;
  BmpState& s = b.s;
  s.channels = 3;
  s.openFlags = req->flags;
  s.header = h;
  int r = __frm_BmpTestType(&s, req->path);
  if (r < kIoDone) return r;
  if (!__frm_BmpPickDecoder(&s)) {
    // Masks of no bits would show every pixel black, whatever the file holds.
    if (h->compression == kBmpBitFields && !(s.mask[0] | s.mask[1] | s.mask[2]))
      __cell_input_Refuse("\"%s\": its bit fields give no colour: the red, green and blue masks are all 0",
                          __nameMarked(req->path).c_str());
    return kIoUnsupported;
  }
  r = __frm_DecodedFileCreate(req, "zod");
  if (r < kIoDone) return r;
  r = __frm_BmpDecode(&s, req->file, req->path);
  if (r == kIoEmpty)
    __cell_input_Refuse("\"%s\": no whole row of its %lld x %lld pixels is in the file",
                        __nameMarked(req->path).c_str(), static_cast<long long>(s.widthRead),
                        static_cast<long long>(s.heightRead));
  if (r < kIoDone) {
    __IOFileRelease(&req->file);
    return r;
  }
  h->type |= kDtPixel;
  b.header = nullptr;  // the attach frees it
  return __frm_AttachDecoded(req, h, h->sizeX, h->sizeY, s.finalType);
}

void __frm_InfoBmp(FrmHeader* fh, int item, char* buf, size_t size) {
  if (!fh || fh->size != kHdrSizeBmp || !buf || !size) return;
  const auto* h = static_cast<const BmpHeader*>(fh);
  std::string t;
  if (item == 1) {
    static const char* const kNames[] = {"none", "rle8", "rle4", "bitfields", "jpeg", "png"};
    if (h->compression > 5) return;
    t = kNames[h->compression];
    if (h->os2 && size > t.size() + 4 + 1) t += " [OS2]";
  } else if (item == 4) {
    if (h->compression == kBmpNone && h->bits <= 8) {
      if (size < 8) return;
      t = "Palette ";
      char n[16];
      std::snprintf(n, sizeof n, "%d ", h->paletteCount);
      if (std::strlen(n) <= 8 && t.size() + std::strlen(n) < size) t += n;
      const char* rgb = h->os2 ? "RGB" : "ARGB";
      if (t.size() + std::strlen(rgb) < size) t += rgb;
    } else if (h->bits >= 16) {
      if (size < 70) return;
      char n[32];
      if (h->bits != 24) {
        const uint32_t top = h->mask[3] ? h->mask[3] : h->mask[0];
        const int len = top ? 32 - __builtin_clz(top) : 0;
        const int unused = (h->bits == 16 ? 16 : 32) - len;
        if (unused > 0) std::snprintf(n, sizeof n, "X%d ", unused), t += n;
        if (h->maskWidth[3]) std::snprintf(n, sizeof n, "A%d ", h->maskWidth[3]), t += n;
      }
      if (h->mask[0]) std::snprintf(n, sizeof n, "R%d ", h->maskWidth[0]), t += n;
      if (h->mask[1]) std::snprintf(n, sizeof n, "G%d ", h->maskWidth[1]), t += n;
      if (h->mask[2]) std::snprintf(n, sizeof n, "B%d", h->maskWidth[2]), t += n;
      if (h->mask[2] && __builtin_ctz(h->mask[2])) std::snprintf(n, sizeof n, " X%d", __builtin_ctz(h->mask[2])), t += n;
      t += (h->decodeType & kDtInt16) ? " / 16b" : (h->decodeType & kDtInt32) ? " / 32b" : " / 8b";
    } else {
      t = "RGB";
    }
  } else {
    return;
  }
  if (t.size() + 1 > size) return;
  std::memcpy(buf, t.c_str(), t.size() + 1);
}
