// Bitmaps whose layout the peers do not write: a palette shorter than the depth allows, bit
// fields narrower or wider than 8 bits, the core header; their values and the info texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/formats/readers.h"
#include "io/iofile.h"
#include "support_io.h"

using namespace iotest;

namespace {

void put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>(v >> 8 & 0xFF));
}

void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A bitmap of a 40-byte info header (12-byte core header when core), then `extra` (masks or
// palette) and the pixel bytes.
std::string bitmap(int32_t w, int32_t h, int bits, uint32_t compression, uint32_t used, const std::string& extra,
                   const std::string& pixels, bool core = false) {
  const uint32_t infoSize = core ? 12 : 40;
  const uint32_t off = 14 + infoSize + static_cast<uint32_t>(extra.size());
  std::string s = "BM";
  put32(&s, off + static_cast<uint32_t>(pixels.size()));
  put32(&s, 0);
  put32(&s, off);
  put32(&s, infoSize);
  if (core) {
    put16(&s, static_cast<uint32_t>(w));
    put16(&s, static_cast<uint32_t>(h));
    put16(&s, 1);
    put16(&s, static_cast<uint32_t>(bits));
  } else {
    put32(&s, static_cast<uint32_t>(w));
    put32(&s, static_cast<uint32_t>(h));
    put16(&s, 1);
    put16(&s, static_cast<uint32_t>(bits));
    put32(&s, compression);
    put32(&s, static_cast<uint32_t>(pixels.size()));
    put32(&s, 2835);
    put32(&s, 2835);
    put32(&s, used);
    put32(&s, 0);
  }
  return s + extra + pixels;
}

std::string masks(uint32_t r, uint32_t g, uint32_t b) {
  std::string s;
  put32(&s, r);
  put32(&s, g);
  put32(&s, b);
  return s;
}

std::string words16(std::initializer_list<uint32_t> v) {
  std::string s;
  for (uint32_t x : v) put16(&s, x);
  return s;
}

}  // namespace

TEST(Bmp, PalettesMasksAndInfoTexts) {
  std::string grey16;  // 16 entries of blue, green, red, fourth byte
  for (int i = 0; i < 16; ++i) grey16 += std::string(3, static_cast<char>(i)) + '\0';
  std::string px32;
  put32(&px32, 1023u << 20 | 512u << 10 | 1u);
  const std::string core2 = std::string("\0\0\0", 3) + std::string("\x0A\x14\x1E", 3);  // black; B 10, G 20, R 30
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<double> values;
    const char* compression;  // info item 1
    const char* format;       // info item 4
  };
  const Case cases[] = {
      // 16 colours used: indices above 15 read the zeroed entries.
      {"used16.bmp", bitmap(2, 1, 8, 0, 16, grey16, std::string("\x03\x14\0\0", 4)), {9, 0}, "none",
       "Palette 16 ARGB"},
      // Bit fields of the standard 5-5-5 masks decode as the uncompressed 16-bit layout.
      {"fields555.bmp", bitmap(2, 1, 16, 3, 0, masks(0x7C00, 0x3E0, 0x1F), words16({0x7FFF, 0x1234})), {744, 328},
       "bitfields", "X1 R5 G5 B5 / 8b"},
      {"plain555.bmp", bitmap(2, 1, 16, 0, 0, "", words16({0x7FFF, 0x1234})), {744, 328}, "none",
       "X1 R5 G5 B5 / 8b"},
      // 4-bit channels are shifted up by 4: R 15, G 8, B 1 give 240 + 128 + 16.
      {"fields444.bmp", bitmap(1, 1, 16, 3, 0, masks(0xF00, 0xF0, 0xF), words16({0xF81, 0})), {384}, "bitfields",
       "X4 R4 G4 B4 / 8b"},
      // 5-6-5 white is widened by a shift, not scaled to 255: 248 + 252 + 248.
      {"fields565.bmp", bitmap(1, 1, 16, 3, 0, masks(0xF800, 0x7E0, 0x1F), words16({0xFFFF, 0})), {748}, "bitfields",
       "R5 G6 B5 / 8b"},
      // 10-bit channels of 32 bits decode as 16-bit values: each shifted up by 6.
      {"fields1010.bmp", bitmap(1, 1, 32, 3, 0, masks(0x3FF00000, 0xFFC00, 0x3FF), px32),
       {65472.0 + 32768 + 64}, "bitfields", "X2 R10 G10 B10 / 16b"},
      // The core header: 3-byte palette entries, rows padded to 4 bytes, bottom-up.
      {"core1.bmp", bitmap(2, 2, 1, 0, 0, core2, std::string("\x40\0\0\0\x80\0\0\0", 8), true), {60, 0, 0, 60},
       "none [OS2]", "Palette 2 RGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    open(writeFile(c.name, c.bytes), o, "BMP");
    ASSERT_EQ(o.result, kIoDone);
    ASSERT_EQ(o.sets.size(), 1u);
    EXPECT_EQ(values(o.sets[0]), c.values);
    char text[80] = "";
    __frm_InfoBmp(o.sets[0].header, 1, text, sizeof text);
    EXPECT_STREQ(text, c.compression);
    text[0] = 0;
    __frm_InfoBmp(o.sets[0].header, 4, text, sizeof text);
    EXPECT_STREQ(text, c.format);
  }
  EXPECT_EQ(__IOFileCount(), 0);
}
