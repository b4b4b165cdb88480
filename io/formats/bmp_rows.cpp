// BMP row decoders: each fills consecutive output rows of `width` pixels from the current
// file position and returns the rows completed (a short read stops it).
#include <cstring>
#include <vector>

#include "io/formats/bmp.h"

namespace {

// Each stored row is padded to a whole number of 4-byte words: width 3 at 24 bits gives (72 + 31)
// / 32 = 3 words, so 12 bytes, 9 of pixels and 3 of padding.
int64_t paddedRow(int64_t width, int bits) { return ((width * bits + 31) / 32) * 4; }

// Reads one padded row; false on a short read.
bool readRow(BmpState* s, std::vector<uint8_t>& row, int bits) {
  // The buffer is sized anew on each call, so one vector serves every row of a given depth.
  row.resize(static_cast<size_t>(paddedRow(s->width, bits)));
  return std::fread(row.data(), 1, row.size(), s->file) == row.size();
}

// Isolates a channel, moves it down to bit 0 and widens it: a 16-bit red mask 0x7C00 with an 8-bit
// output has shiftRight 10 and shiftLeft 3, so 31 becomes 248.
uint32_t channel(uint32_t p, const BmpState* s, int c) {
  return ((p & s->mask[c]) >> s->shiftRight[c]) << s->shiftLeft[c];
}

template <typename T, int Bits>
int64_t maskRows(void* out, int64_t rows, BmpState* s) {
  auto* o = static_cast<T*>(out);
  std::vector<uint8_t> row;
  const int bytes = Bits / 8;
  for (int64_t r = 0; r < rows; ++r) {
    if (!readRow(s, row, Bits)) return r;
    for (int64_t x = 0; x < s->width; ++x) {
      uint32_t p = 0;
      // Pixels are little-endian: byte b of a pixel lands at bits 8*b and up.
      for (int b = 0; b < bytes; ++b) p |= uint32_t(row[static_cast<size_t>(x * bytes + b)]) << (8 * b);
      // Only the first three masks are used, so a fourth channel is dropped; each pixel yields
      // three values in mask order.
      for (int c = 0; c < 3; ++c) *o++ = static_cast<T>(channel(p, s, c));
    }
  }
  return rows;
}

// One RLE decoder for both depths; out rows hold one palette index per pixel.
int64_t rleRows(void* out, int64_t rows, BmpState* s, bool four) {
  auto* o = static_cast<uint8_t*>(out);
  const int64_t w = s->width;
  // Cleared first so that pixels no code reaches (after an end of line, a delta or the end of
  // bitmap) read as palette index 0.
  std::memset(o, 0, static_cast<size_t>(rows * w));
  int64_t y = 0, x = 0;
  // Zero pixels owed from a delta of the previous call.
  if (s->rleZeroFill) {
    // A delta past the previous chunk leaves a count of zero pixels owed: with width 10, 25 owed
    // and 2 rows wanted, both rows stay zero and 5 remain, so the next call starts at x 5.
    const int64_t fill = s->rleZeroFill;
    const int64_t whole = fill / w;
    if (whole >= rows) {
      s->rleZeroFill -= rows * w;
      return rows;
    }
    y = whole;
    x = fill % w;
    s->rleZeroFill = 0;
  }
  // Once the end-of-bitmap code has been seen, every later call gives rows of zeros without
  // reading.
  if (s->rleEnd) return rows;
  while (y < rows) {
    const int a = std::fgetc(s->file), b = std::fgetc(s->file);
    if (a == EOF || b == EOF) return y;
    if (a > 0) {
      // An encoded run, cut at the row end.
      uint8_t* row = o + y * w;
      // In 4-bit runs b holds two indices used in turn, high nibble first.
      for (int i = 0; i < a && x < w; ++i, ++x) row[x] = static_cast<uint8_t>(four ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
      continue;
    }
    if (b == 0) {  // end of line
      ++y;
      x = 0;
      continue;
    }
    if (b == 1) {  // end of bitmap: the remaining rows stay zero
      s->rleEnd = 1;
      return rows;
    }
    if (b == 2) {  // delta
      const int dx = std::fgetc(s->file), dy = std::fgetc(s->file);
      if (dx == EOF || dy == EOF) return y;
      int64_t pos = y * w + x + static_cast<int64_t>(dy) * w + dx;
      // A delta landing beyond this chunk's rows becomes zero pixels owed to the next call.
      if (pos >= rows * w) {
        s->rleZeroFill = pos - rows * w;
        return rows;
      }
      y = pos / w;
      x = pos % w;
      continue;
    }
    // An absolute run of b pixels, padded to 16 bits in the file.
    const int n = b;
    const int bytes = four ? (n + 1) / 2 : n;
    // b is at most 255, so the bytes of an absolute run always fit.
    uint8_t buf[256];
    if (std::fread(buf, 1, static_cast<size_t>(bytes), s->file) != static_cast<size_t>(bytes)) return y;
    if (bytes & 1) std::fgetc(s->file);
    uint8_t* row = o + y * w;
    for (int i = 0; i < n && x < w; ++i, ++x) row[x] = four ? ((i & 1) ? (buf[i / 2] & 15) : (buf[i / 2] >> 4)) : buf[i];
  }
  return rows;
}

}  // namespace

int64_t __bmp_RowsIndexed(void* out, int64_t rows, BmpState* s) {
  auto* o = static_cast<uint8_t*>(out);
  std::vector<uint8_t> row;
  const int bits = s->bitsPixel;
  const int per = 8 / bits;
  const uint8_t m = static_cast<uint8_t>((1 << bits) - 1);
  for (int64_t r = 0; r < rows; ++r) {
    if (!readRow(s, row, bits)) return r;
    for (int64_t x = 0; x < s->width; ++x) {
      const uint8_t byte = row[static_cast<size_t>(x / per)];
      // Pixels are packed from the high bits down: at 4 bits, even x uses shift 4 and odd x shift
      // 0.
      const int shift = 8 - bits * static_cast<int>(x % per + 1);
      *o++ = static_cast<uint8_t>((byte >> shift) & m);
    }
  }
  return rows;
}

int64_t __bmp_Rows555(void* out, int64_t rows, BmpState* s) {
  auto* o = static_cast<uint8_t*>(out);
  std::vector<uint8_t> row;
  for (int64_t r = 0; r < rows; ++r) {
    if (!readRow(s, row, 16)) return r;
    for (int64_t x = 0; x < s->width; ++x) {
      // The channels sit at bits 10-14, 5-9 and 0-4; each is widened to 8 bits by a shift of 3.
      const uint32_t p = row[static_cast<size_t>(2 * x)] | uint32_t(row[static_cast<size_t>(2 * x + 1)]) << 8;
      *o++ = static_cast<uint8_t>((p >> 7) & 0xF8);
      *o++ = static_cast<uint8_t>((p >> 2) & 0xF8);
      *o++ = static_cast<uint8_t>((p & 31) * 8);
    }
  }
  return rows;
}

int64_t __bmp_Rows16Mask(void* out, int64_t rows, BmpState* s) { return maskRows<uint8_t, 16>(out, rows, s); }
int64_t __bmp_Rows32Mask8(void* out, int64_t rows, BmpState* s) { return maskRows<uint8_t, 32>(out, rows, s); }
int64_t __bmp_Rows32Mask16(void* out, int64_t rows, BmpState* s) { return maskRows<uint16_t, 32>(out, rows, s); }
int64_t __bmp_Rows32Mask32(void* out, int64_t rows, BmpState* s) { return maskRows<uint32_t, 32>(out, rows, s); }

int64_t __bmp_Rows24(void* out, int64_t rows, BmpState* s) {
  auto* o = static_cast<uint8_t*>(out);
  std::vector<uint8_t> row;
  for (int64_t r = 0; r < rows; ++r) {
    if (!readRow(s, row, 24)) return r;
    for (int64_t x = 0; x < s->width; ++x) {
      // The file stores blue, green, red; the row is written as red, green, blue.
      const uint8_t* p = &row[static_cast<size_t>(3 * x)];
      *o++ = p[2];
      *o++ = p[1];
      *o++ = p[0];
    }
  }
  return rows;
}

int64_t __bmp_Rows32(void* out, int64_t rows, BmpState* s) {
  auto* o = static_cast<uint8_t*>(out);
  std::vector<uint8_t> row;
  for (int64_t r = 0; r < rows; ++r) {
    if (!readRow(s, row, 32)) return r;
    // The fourth byte of each pixel is skipped.
    for (int64_t x = 0; x < s->width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(4 * x)];
      *o++ = p[2];
      *o++ = p[1];
      *o++ = p[0];
    }
  }
  return rows;
}

int64_t __bmp_RowsRle8(void* out, int64_t rows, BmpState* s) { return rleRows(out, rows, s, false); }
int64_t __bmp_RowsRle4(void* out, int64_t rows, BmpState* s) { return rleRows(out, rows, s, true); }
