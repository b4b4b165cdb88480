// Glyph rasterisation for the toolkit's 256-character fonts (Windows-1251).
//
// A font is asked for by face name (looked up with fontconfig: "Arial" finds the metric-
// compatible Liberation Sans), by stock id (fixed files of the DejaVu package, found by path,
// so the pixels do not depend on the machine's font configuration) or by file. All 256 glyphs
// are rendered once, 1 bit per pixel with FreeType's monochrome hinting, and handed back as
// plain data with their metrics; the toolkit turns them into display lists or a texture atlas.
//
// Height convention: negative = character (em) height in pixels, positive = cell height
// (ascent + descent) in pixels, 0 = the default character height of 12 pixels. A width other
// than 0 asks for that average character width (the glyphs are stretched or narrowed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr int kFontChars = 256;
constexpr int kFontCharset = 204;  // Windows-1251
constexpr int kFontDefaultHeight = -12;

// Stock fonts, by the classic stock-object ids.
enum FontStock : int {
  kFontOemFixed = 10,
  kFontAnsiFixed = 11,
  kFontAnsiVar = 12,
  kFontSystem = 13,
  kFontDeviceDefault = 14,
  kFontSystemFixed = 16,
  kFontGuiDefault = 17,
};
constexpr int kFontStockFirst = 10;
constexpr int kFontStockLast = 17;

// What to rasterise: exactly one of file, stock id or face name is used, in that order.
struct FontSpec {
  std::string file;       // a font file by path
  int faceIndex = 0;      // face inside the file
  int stockId = 0;        // 10..17 (15, which is no font, reads as 12)
  std::string faceName;   // looked up with fontconfig; Windows-1251
  int height = kFontDefaultHeight;
  int width = 0;
};

// One glyph, in whole pixels. The pen sits on the baseline at x = 0; y grows upwards.
struct Glyph {
  int advance = 0;        // pen move
  int left = 0;           // x of the bitmap's left column (left bearing)
  int top = 0;            // rows of the bitmap above the baseline (y of its top edge)
  int width = 0;          // bitmap columns (0 for a blank glyph)
  int rows = 0;           // bitmap rows
  int pitch = 0;          // bytes per row: (width + 7) / 8
  size_t offset = 0;      // of the rows in FontRaster::bits
  bool present = false;   // the face has a glyph of its own for this character

  int rightBearing() const { return advance - left - width; }
  int bottom() const { return top - rows; }  // negative below the baseline
};

// Font-wide metrics, in pixels.
struct FontMetrics {
  int emHeight = 0;        // character height
  int ascent = 0;          // cell above the baseline
  int descent = 0;         // cell below the baseline
  int cellHeight = 0;      // ascent + descent
  int internalLeading = 0; // cellHeight - emHeight
  int externalLeading = 0; // recommended gap between lines
  int maxAdvance = 0;      // the largest advance of the 256 glyphs
  int avgWidth = 0;        // average character width as the face states it
  int firstChar = 0, lastChar = 0, defaultChar = 0;
  int charset = kFontCharset;
  std::string family;      // the family actually used
  std::string file;        // its file
  int faceIndex = 0;       // the face inside the file
  int emWidth = 0;         // the em's width in pixels (its height unless a width was asked)
};

// 256 glyphs with their metrics and bitmaps. Bitmaps are stored the way glBitmap takes them
// with unpack alignment 1: rows of `pitch` bytes, most significant bit = leftmost pixel,
// bottom row first.
struct FontRaster {
  FontMetrics metrics;
  Glyph glyphs[kFontChars];
  std::vector<uint8_t> bits;

  const uint8_t* glyphBits(int ch) const { return bits.data() + glyphs[ch & 0xFF].offset; }
  // Whether pixel (x, y) of a glyph's bitmap is set; y counts rows from the top.
  bool pixel(int ch, int x, int y) const;
};

// Renders the spec into out. Returns 1, or 0 when no face could be found, opened or sized
// (fontLastError tells why; out is left empty).
int fontRasterize(const FontSpec& spec, FontRaster& out);
// Says the program will want the spec: the font warm-up (fontWarmUp) renders it once it has
// read fontconfig's configuration (given later, the first fontRasterize of it does), and every
// fontRasterize of it then copies that raster.
void fontPrefetch(const FontSpec& spec);
const char* fontLastError();

// fontconfig's best match for a family name (Windows-1251): its file, face index and family
// (UTF-8). Returns 1/0.
int fontFind(const char* faceName, std::string& file, int& faceIndex, std::string& family);

// Has fontconfig read its configuration on a thread of its own (once per process, a background
// thread: plat/background.h), so that the first face looked up need not wait for it; lookups
// wait for it when they come first.
void fontWarmUp();
// The same on a thread of the caller's: a caller that gets true from the claim (once per
// process, and then fontWarmUp() starts no thread) runs fontWarmUpRead() there.
bool fontWarmUpClaim();
void fontWarmUpRead();

// Where the characters outside a font's 256 come from: the face it was rendered from (none for
// a font made from a table) and its em in pixels.
struct FontFace {
  std::string file;
  int faceIndex = 0;
  std::string family;  // UTF-8; fontconfig's choices for other characters follow it
  int emHeight = 0, emWidth = 0;
};

// One character outside the 256, rendered as they are (1 bit, the same em in pixels).
struct FontChar {
  Glyph glyph;                // its rows at offset 0 of bits
  std::vector<uint8_t> bits;
  std::string file;           // the face it came from; empty for the drawn mark
};

// The character from the font's own face when that has it, else from the first face that
// fontconfig sorts for the family and that has it in its charset (FcFontSort). 0 when no face
// has it (out is then empty).
int fontCharGlyph(const FontFace& face, uint32_t code, FontChar& out);
// The mark shown for a character no face has and for bytes that are not UTF-8: U+FFFD as
// fontCharGlyph finds it, else a box drawn here, the size of a capital.
void fontReplacementGlyph(const FontFace& face, FontChar& out);

// The file that stands for a stock font, and its default height; nullptr outside 10..17.
const char* fontStockFile(int stockId, int* height = nullptr);

}  // namespace plat
