// The BMP reader's records: the header kept with the data set and the decoder state.
#pragma once

#include <cstdint>
#include <cstdio>

#include "io/desc.h"

// The common fields hold what the bitmap says: element type as read, bits per pixel,
// channels, width and the rows decoded.
struct BmpHeader : FrmHeader {
  int32_t dpiX;
  int32_t dpiY;
  int32_t os2;
  uint32_t compression;
  DataTypeCode decodeType;
  int32_t paletteCount;
  uint32_t mask[4];       // red, green, blue, alpha
  int32_t maskWidth[4];
};

struct BmpPaletteEntry {
  uint8_t r, g, b, x;
};

struct BmpState;
using BmpRowDecoder = int64_t (*)(void* out, int64_t rows, BmpState* s);

struct BmpState {
  FILE* file;
  BmpRowDecoder decoder;
  int64_t rowsDone;
  int64_t height;
  int64_t width;
  int64_t heightRead;
  int64_t widthRead;
  DataTypeCode finalType;
  DataTypeCode decodeType;
  int32_t bitsPixel;
  uint32_t dataOffset;
  int32_t bottomUp;
  int32_t channels;  // decoder channels: 1 palette index, 3 colours
  int32_t paletteCount;
  BmpPaletteEntry* palette;  // 256 entries
  uint32_t mask[4];
  int32_t shiftRight[4];
  int32_t shiftLeft[4];
  // RLE carry between calls.
  int64_t rleRun;
  int32_t rleEscape;
  int64_t rleZeroFill;   // pixels of zero still owed
  int32_t rleEnd;        // end of bitmap seen
  uint32_t openFlags;
  BmpHeader* header;
};

constexpr uint32_t kBmpNone = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3;
constexpr int64_t kBmpMaxWidth = 0x200000;
// 2^28 pixels (1 GiB of 32-bit pixels, twice that once decoded to the raw file): beyond it a
// header's sizes are refused before anything is decoded, so a few bytes of a hostile file can't
// make the program write gigabytes. No camera or scanner BMP comes near it.
constexpr int64_t kBmpMaxPixels = int64_t{1} << 28;
constexpr int64_t kBmpChunkPixels = 0x20000;  // pixels decoded and written at a time
// Run-length images above this many pixels must have at least one byte of codes for every
// kBmpRlePixelsPerByte pixels (a run code gives at most 255 pixels for two bytes).
constexpr int64_t kBmpRleFreePixels = int64_t{1} << 24;
constexpr int64_t kBmpRlePixelsPerByte = 256;


int64_t __bmp_RowsIndexed(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows555(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows16Mask(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows24(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows32(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows32Mask8(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows32Mask16(void* out, int64_t rows, BmpState* s);
int64_t __bmp_Rows32Mask32(void* out, int64_t rows, BmpState* s);
int64_t __bmp_RowsRle8(void* out, int64_t rows, BmpState* s);
int64_t __bmp_RowsRle4(void* out, int64_t rows, BmpState* s);
