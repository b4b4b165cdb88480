// The BMP read slot: header test, decoder choice and decoding into a temporary raw file of
// one value per pixel (the sum of red, green and blue).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/formats/bmp.h"
#include "io/formats/readers.h"
#include "io/iofile.h"
#include "io/request.h"
#include "util/file.h"
#include "util/log.h"

namespace {

constexpr uint32_t kOpenStrictOffset = 0x40008;

uint32_t le32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool skipBytes(FILE* f, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (std::fgetc(f) == EOF) return false;
  return true;
}

void notSupported(const char* path, int bits, uint32_t compression) {
  const char* what = compression == 4 ? "Jpeg" : compression == 5 ? "Png" : "";
  __clibLog("\"%s\": not supported format (bitsPixel %d, compression %s 0x%X)", path, bits, what, compression);
}

void freePalette(BmpState* s) {
  std::free(s->palette);
  s->palette = nullptr;
}

int bitsOfType(DataTypeCode t) { return (t & kDtInt32) ? 32 : (t & kDtInt16) ? 16 : 8; }

}  // namespace

void __frm_BmpMaskShifts(BmpState* s) {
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
    // A channel is scaled up to the decoder's width; a wider one is cut down to it.
    if (w > bits) {
      s->shiftRight[c] += w - bits;
      s->shiftLeft[c] = 0;
    } else {
      s->shiftLeft[c] = w ? bits - w : 0;
    }
  }
  h->decodeType = s->decodeType;
}

int __frm_BmpTestType(BmpState* s, const char* path) {
  BmpHeader* h = s->header;
  uint8_t fh[14];
  if (std::fread(fh, 1, 14, s->file) != 14) return -17;
  static const char* const kSigs[] = {"BM", "BA", "IC", "PI", "CI", "CP"};
  bool sig = false;
  for (const char* k : kSigs) sig |= fh[0] == k[0] && fh[1] == k[1];
  if (!sig) return -17;
  const uint32_t dataOffset = le32(fh + 10);
  if (dataOffset < 22 && (s->openFlags & kOpenStrictOffset)) return -17;
  uint8_t b[4];
  if (std::fread(b, 1, 4, s->file) != 4) return -17;
  const uint32_t infoSize = le32(b);
  if (infoSize <= 4) return -17;
  s->bottomUp = 1;
  uint32_t headerEnd, compression = 0, colorsUsed = 0, ppmX = 0, ppmY = 0;
  int64_t width, height;
  int bits;
  uint8_t ih[36];
  if (infoSize == 12) {
    if (std::fread(ih, 1, 8, s->file) != 8) return -17;
    width = le16(ih);
    height = le16(ih + 2);
    bits = le16(ih + 6);
    headerEnd = 26;
    h->os2 = 1;
  } else if (infoSize >= 40) {
    if (std::fread(ih, 1, 36, s->file) != 36) return -17;
    // Compared as 64-bit values: INT_MIN has no positive counterpart in 32 bits.
    const int64_t w = static_cast<int32_t>(le32(ih));
    const int64_t ht = static_cast<int32_t>(le32(ih + 4));
    width = w < 0 ? -w : w;
    if (ht < 0) {
      s->bottomUp = 0;
      height = -ht;
    } else {
      height = ht;
    }
    bits = le16(ih + 10);
    compression = le32(ih + 12);
    ppmX = le32(ih + 20);
    ppmY = le32(ih + 24);
    colorsUsed = le32(ih + 28);
    headerEnd = 54;
  } else {
    return -17;
  }
  if (width == 0 || height == 0) return -17;
  if (width > INT32_MAX || height > INT32_MAX) {
    __clibLog("\"%s\": Not supported size [%lld x %lld] of the data", path, static_cast<long long>(width),
              static_cast<long long>(height));
    return -6;
  }
  s->decodeType = kDtInt8;
  h->bmpChannels = 3;
  h->readType = 0x3000;
  switch (bits) {
    case 1:
      if (compression != kBmpNone) return notSupported(path, bits, compression), -15;
      break;
    case 4:
      if (compression != kBmpNone && compression != kBmpRle4) return notSupported(path, bits, compression), -15;
      break;
    case 8:
      if (compression != kBmpNone && compression != kBmpRle8) return notSupported(path, bits, compression), -15;
      break;
    case 16:
      if (compression == kBmpNone) {
        s->mask[0] = 0x7C00, s->mask[1] = 0x3E0, s->mask[2] = 0x1F;
      } else if (compression != kBmpBitFields) {
        return notSupported(path, bits, compression), -15;
      }
      h->readType = 0x5000;
      break;
    case 24:
      if (compression != kBmpNone) return notSupported(path, bits, compression), -15;
      s->mask[0] = 0xFF0000, s->mask[1] = 0xFF00, s->mask[2] = 0xFF;
      break;
    case 32:
      if (compression == kBmpNone) {
        s->mask[0] = 0xFF0000, s->mask[1] = 0xFF00, s->mask[2] = 0xFF;
        h->readType = 0x21000;
      } else if (compression == kBmpBitFields) {
        h->bmpChannels = 4;
      } else {
        return notSupported(path, bits, compression), -15;
      }
      break;
    default:
      notSupported(path, bits, compression);
      return -7;
  }
  s->bitsPixel = bits;
  uint32_t pos = 14 + 4 + (infoSize == 12 ? 8 : 36);
  if (bits > 8) {
    s->channels = 3;
    if (compression != kBmpBitFields) {
      if (infoSize > 40 && !skipBytes(s->file, infoSize - 40)) return -17;
      if (infoSize > 40) pos += infoSize - 40;
      if (compression == kBmpNone) {
        for (int c = 0; c < 3; ++c) {
          s->shiftRight[c] = __builtin_ctz(s->mask[c]);
          h->maskWidth[c] = __builtin_popcount(s->mask[c]);
        }
        __frm_BmpMaskShifts(s);
      }
    } else {
      // The masks follow the 40-byte header (inside a longer one, or after it).
      if (static_cast<int64_t>(dataOffset) - headerEnd < 12) return -17;
      uint8_t m[16];
      if (std::fread(m, 1, 12, s->file) != 12) return -17;
      pos += 12;
      s->mask[0] = le32(m), s->mask[1] = le32(m + 4), s->mask[2] = le32(m + 8);
      if (static_cast<int64_t>(dataOffset) - headerEnd >= 16) {
        if (std::fread(m + 12, 1, 4, s->file) != 4) return -17;
        pos += 4;
        s->mask[3] = le32(m + 12);
        if (s->mask[3]) h->bmpChannels = 4;
      }
      headerEnd = pos;
      __frm_BmpMaskShifts(s);
    }
  } else {
    s->channels = 1;
    if (infoSize > 40) {
      if (!skipBytes(s->file, infoSize - 40)) return -17;
      pos += infoSize - 40;
    }
    headerEnd = pos;
    s->paletteCount = 1 << bits;
    if (colorsUsed && colorsUsed < static_cast<uint32_t>(s->paletteCount)) s->paletteCount = static_cast<int32_t>(colorsUsed);
    s->palette = static_cast<BmpPaletteEntry*>(std::calloc(256, sizeof(BmpPaletteEntry)));
    if (!s->palette) return -8;
    const uint32_t entry = infoSize == 12 ? 3 : 4;
    const uint64_t palEnd = headerEnd + static_cast<uint64_t>(entry) * static_cast<uint64_t>(s->paletteCount);
    if (palEnd <= dataOffset) {
      for (int i = 0; i < s->paletteCount; ++i) {
        uint8_t e[4];
        if (std::fread(e, 1, entry, s->file) != entry) {
          freePalette(s);
          return -13;
        }
        s->palette[i] = {e[2], e[1], e[0], static_cast<uint8_t>(entry == 3 ? 255 : e[3])};
      }
      headerEnd = static_cast<uint32_t>(palEnd);
    }
  }
  if (infoSize > 12 && compression != kBmpBitFields && bits > 8) headerEnd = pos;
  if (headerEnd < dataOffset) {
    if (!skipBytes(s->file, dataOffset - headerEnd)) {
      __clibLog("test bmp type: \"%s\": Corrupt file", path);
      freePalette(s);
      return -16;
    }
  } else if (headerEnd > dataOffset && (s->openFlags & kOpenStrictOffset)) {
    __clibLog("test bmp type: \"%s\": Corrupt file", path);
    freePalette(s);
    return -16;
  }
  s->width = s->widthRead = width;
  s->height = s->heightRead = height;
  s->dataOffset = dataOffset;
  h->width = static_cast<int32_t>(width);
  h->height = static_cast<int32_t>(height);
  h->bitsPixel = bits;
  h->compression = compression;
  h->paletteCount = s->paletteCount;
  h->decodeType = s->decodeType;
  for (int c = 0; c < 4; ++c) h->mask[c] = s->mask[c];
  auto dpi = [](uint32_t ppm) {
    const double v = std::trunc(static_cast<double>(ppm) * 0.0254000514892096 + 0.5);
    return v <= 1.0 ? 0 : static_cast<int32_t>(v > 2147483647.0 ? 2147483647.0 : v);
  };
  h->dpiX = dpi(ppmX);
  h->dpiY = dpi(ppmY);
  return 2;
}

int __frm_BmpPickDecoder(BmpState* s) {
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
    } else if (b == 32) {
      s->decoder = s->decodeType == kDtInt8 ? __bmp_Rows32Mask8
                   : s->decodeType == kDtInt16 ? __bmp_Rows32Mask16 : __bmp_Rows32Mask32;
    }
  }
  return s->decoder ? 2 : 0;
}

namespace {

// Decodes every row into the temporary file: 1 nothing decoded, 2 all rows, 3 fewer rows
// than the height or a write failed; negative on failure.
int bmpDecode(BmpState* s, IOFile* out, const char* path) {
  const int64_t w = s->width, hgt = s->height;
  int64_t pixels = 0;
  if (w == 0 || w > kBmpMaxWidth || hgt == 0 || s->channels > 3 || __builtin_mul_overflow(w, hgt, &pixels) ||
      pixels > kBmpMaxPixels) {
    __clibLog("\"%s\": Not supported size [%d x %d] of the data", path, static_cast<int>(w), static_cast<int>(hgt));
    return -6;
  }
  int64_t chunk = hgt;
  if (pixels > 0x20000) chunk = std::max<int64_t>(1, std::min<int64_t>(0x20000 / w, hgt));
  const int elem = s->channels == 1 ? 1 : bitsOfType(s->decodeType) / 8;
  std::vector<uint8_t> buf;
  try {
    buf.resize(static_cast<size_t>((chunk + 1) * w * s->channels * elem));
  } catch (...) {
    return -8;
  }
  const bool wide = s->channels == 3 && (s->decodeType & kDtInt32);
  s->finalType = wide ? (kDtPixel | kDtFloat64) : (kDtPixel | kDtFloat32);
  std::vector<float> f32(static_cast<size_t>(w));
  std::vector<double> f64(wide ? static_cast<size_t>(w) : 0);
  bool shortWrite = false;
  s->rowsDone = 0;
  while (s->rowsDone < s->height && !shortWrite) {
    const int64_t want = std::min(chunk, s->height - s->rowsDone);
    int64_t got = 0;
    try {
      got = s->decoder(buf.data(), want, s);
    } catch (...) {
      got = 0;
    }
    for (int64_t r = 0; r < got && !shortWrite; ++r) {
      const uint8_t* row = buf.data() + r * w * s->channels * elem;
      int64_t written;
      if (s->channels == 1) {
        for (int64_t x = 0; x < w; ++x) {
          const BmpPaletteEntry& e = s->palette[row[x]];
          f32[static_cast<size_t>(x)] = static_cast<float>(e.r + e.g + e.b);
        }
        written = __IOWrite(out, f32.data(), static_cast<uint64_t>(w) * 4);
        shortWrite = written != w * 4;
      } else if (wide) {
        const auto* p = reinterpret_cast<const uint32_t*>(row);
        for (int64_t x = 0; x < w; ++x)
          f64[static_cast<size_t>(x)] = double(p[3 * x]) + double(p[3 * x + 1]) + double(p[3 * x + 2]);
        written = __IOWrite(out, f64.data(), static_cast<uint64_t>(w) * 8);
        shortWrite = written != w * 8;
      } else {
        for (int64_t x = 0; x < w; ++x) {
          uint32_t sum;
          if (elem == 1) sum = uint32_t(row[3 * x]) + row[3 * x + 1] + row[3 * x + 2];
          else {
            const auto* p = reinterpret_cast<const uint16_t*>(row);
            sum = uint32_t(p[3 * x]) + p[3 * x + 1] + p[3 * x + 2];
          }
          f32[static_cast<size_t>(x)] = static_cast<float>(sum);
        }
        written = __IOWrite(out, f32.data(), static_cast<uint64_t>(w) * 4);
        shortWrite = written != w * 4;
      }
      if (!shortWrite) ++s->rowsDone;
    }
    if (got < want) {
      s->height = s->rowsDone;
      break;
    }
  }
  if (shortWrite) return -2;
  if (s->rowsDone > 1 && s->bottomUp) {
    const int r = __fileFlipRows(out->handle, static_cast<uint32_t>(w), static_cast<uint32_t>(s->rowsDone), s->finalType);
    if (r != 1) return -5;
  }
  s->header->width = static_cast<int32_t>(w);
  s->header->height = static_cast<int32_t>(s->rowsDone);
  if (s->rowsDone == 0) return 1;
  return s->rowsDone == s->heightRead ? 2 : 3;
}

}  // namespace

int __frm_ReadBmp(IORequest* req) {
  FILE* f = std::fopen(req->path, "rb");
  if (!f) return -2;
  auto* h = static_cast<BmpHeader*>(std::calloc(1, sizeof(BmpHeader)));
  if (!h) {
    std::fclose(f);
    return -8;
  }
  h->size = kHdrSizeBmp;
  h->bytes = sizeof(BmpHeader);
  h->kind = kKindBmp;
  BmpState s{};
  s.file = f;
  s.channels = 3;
  s.openFlags = req->flags;
  s.header = h;
  auto fail = [&](int r) {
    std::fclose(f);
    freePalette(&s);
    std::free(h);
    return r;
  };
  int r = __frm_BmpTestType(&s, req->path);
  if (r < 2) return fail(r);
  if (!__frm_BmpPickDecoder(&s)) return fail(-7);
  r = __frm_DecodedFileCreate(req, "zod");
  if (r < 2) return fail(r);
  r = bmpDecode(&s, req->file, req->path);
  std::fclose(f);
  freePalette(&s);
  if (r < 2) {
    std::free(h);
    __IOFileRelease(&req->file);
    return r;
  }
  h->readType |= kDtPixel;
  return __frm_AttachDecoded(req, h, h->width, h->height, s.finalType);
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
    if (h->compression == kBmpNone && h->bitsPixel <= 8) {
      if (size < 8) return;
      t = "Palette ";
      char n[16];
      std::snprintf(n, sizeof n, "%d ", h->paletteCount);
      if (std::strlen(n) <= 8 && t.size() + std::strlen(n) < size) t += n;
      const char* rgb = h->os2 ? "RGB" : "ARGB";
      if (t.size() + std::strlen(rgb) < size) t += rgb;
    } else if (h->bitsPixel >= 16) {
      if (size < 70) return;
      char n[32];
      if (h->bitsPixel != 24) {
        const uint32_t top = h->mask[3] ? h->mask[3] : h->mask[0];
        const int len = top ? 32 - __builtin_clz(top) : 0;
        const int unused = (h->bitsPixel == 16 ? 16 : 32) - len;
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
