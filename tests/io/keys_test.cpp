// Raw-data keywords, SPLIT patterns and the service and script side files.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "io/iocodes.h"
#include "io/rawkeys.h"
#include "io/registry.h"
#include "io/sidefiles.h"
#include "support_io.h"
#include "support_locale.h"
#include "support_log.h"

using namespace iotest;

namespace {
int svc(const char* text, RawKeys* k) {
  RawKeyItem item{text, 0, k};
  return __rawkeys_SvcParse(&item);
}
}  // namespace

TEST(RawKeys, ServiceItems) {
  RawKeys* k = __rawkeys_Alloc();
  EXPECT_EQ(svc("SIZEX = 512", k), 1);
  EXPECT_EQ(k->sizeX, 512);
  EXPECT_TRUE(k->flags & kSetSizeX);
  EXPECT_EQ(svc("SIZEX=0", k), -1);
  EXPECT_EQ(svc("WIDTH=5", k), -1);
  EXPECT_EQ(svc("SIZEY 5", k), 0);
  EXPECT_EQ(svc("", k), 0);
  k->type = kDtInt16 | kDtUnsigned;
  EXPECT_EQ(svc("BITPIX=-32", k), 1);
  EXPECT_EQ(k->type & kDtElemFullMask, kDtFloat32);
  EXPECT_EQ(k->bits, 32);
  EXPECT_EQ(svc("BITPIX=8", k), 1);
  EXPECT_EQ(svc("BYTESWAP=1", k), -1);
  EXPECT_EQ(svc("BITPIX=12", k), -1);
  EXPECT_EQ(svc("BSCALE=0", k), -1);
  EXPECT_EQ(svc("BSCALE=inf", k), -1);
  EXPECT_EQ(svc("MIN=nan", k), -1);
  EXPECT_EQ(svc("MAX=0x10", k), 1);  // a hex float is no number: "0" is read
  EXPECT_EQ(k->max, 0.0);
  EXPECT_EQ(svc("BZERO=1,5", k), 1);  // no decimal comma
  EXPECT_EQ(k->bzero, 1.0);
  EXPECT_EQ(svc("DATATYPES=20480", k), 1);  // 0x5000: unsigned 16-bit
  EXPECT_EQ(k->type, 0x5000u);
  EXPECT_EQ(k->bits, 16);
  EXPECT_EQ(svc("FRAMECUR=0", k), 1);
  __rawkeys_Free(k);
}

// The service file's writer says UNSIGNED=0 of a float type: the reader takes that as the
// nothing it is, and still refuses an unsigned float.
TEST(RawKeys, UnsignedOfAFloatTypeIsTakenOnlyAsZero) {
  struct Case {
    const char* type;  // the item that sets the type
    const char* item;
    int result;
    DataTypeCode want;  // the element type and signedness after both
  };
  const Case cases[] = {
      {"BITPIX=-32", "UNSIGNED=0", 1, kDtFloat32},
      {"BITPIX=-64", "UNSIGNED=0", 1, kDtFloat64},
      {"DATATYPES=262144", "UNSIGNED=0", 1, kDtFloat32},
      {"BITPIX=-32", "UNSIGNED=1", -1, kDtFloat32},
      {"BITPIX=-64", "UNSIGNED=2", -1, kDtFloat64},
      {"BITPIX=16", "UNSIGNED=1", 1, kDtInt16 | kDtUnsigned},
      {"BITPIX=16", "UNSIGNED=0", 1, kDtInt16},
  };
  for (const Case& c : cases) {
    RawKeys* k = __rawkeys_Alloc();
    ASSERT_EQ(svc(c.type, k), 1) << c.type;
    EXPECT_EQ(svc(c.item, k), c.result) << c.type << " " << c.item;
    EXPECT_EQ(k->type & (kDtElemMask | kDtUnsigned), c.want) << c.type << " " << c.item;
    __rawkeys_Free(k);
  }
  // The lines a float's service file ends with keep the keys read before them.
  zolktest::LogCapture log;
  const std::string data = writeFile("float.raw", std::string(4 * 2 * 4, '\0'));
  writeFile("float.%raw", "  4  2  \n  0.5  0.25 \n  BSCALE=1.0E+00 \n  BITPIX=-32 \n  UNSIGNED=0 \n");
  RawKeys* k = nullptr;
  ASSERT_EQ(__frm_ReadServisFile(data.c_str(), &k), kSideRead);
  EXPECT_EQ(k->flags & (kSetSizeX | kSetSizeY | kSetType | kSetMin | kSetMax),
            kSetSizeX | kSetSizeY | kSetType | kSetMin | kSetMax);
  EXPECT_EQ(k->type & kDtElemMask, kDtFloat32);
  EXPECT_EQ(log.text().find("$bad script file"), std::string::npos) << log.text();
  __rawkeys_Free(k);
}

TEST(RawKeys, SplitPatterns) {
  struct Case {
    const char* pattern;
    int result;
    const char* pairs;  // symbol and count per pair, "" when nothing is stored
    uint32_t records;
  };
  const Case cases[] = {
      {"XYV", 1, "X1Y1V1", 1}, {"S2 X V3", 1, "S2X1V3", 1}, {"xxv", 1, "X2V1", 1},
      {"Q", 0, "", 0},         {"SS", 1, "", 0},            {"XV N XV", 1, "X1V1N1X1V1", 2},
      // A count beyond 64 bits saturates; its magnitude is cut to the column limit.
      {"X-99999999999999999999 V", 1, "X65536V1", 1},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    RawKeys* k = __rawkeys_Alloc();
    EXPECT_EQ(__rawkeys_Split(c.pattern, k), c.result) << c.pattern;
    std::string got;
    for (const SplitPair* p = k->split; p && p->symbol; ++p)
      got += static_cast<char>(p->symbol) + std::to_string(p->count);
    EXPECT_EQ(got, c.pairs) << c.pattern;
    if (*c.pairs) {
      EXPECT_EQ(k->splitRecords, c.records) << c.pattern;
    }
    if (c.result == 0) {
      EXPECT_NE(log.text().find("$ bad cmd: SPLIT="), std::string::npos);
    }
    __rawkeys_Free(k);
  }
}

TEST(SideFiles, NamesServiceAndScript) {
  EXPECT_EQ(__frm_ServisName("/d/img.raw", 0), "/d/img.%raw");
  EXPECT_EQ(__frm_ServisName("/d/img.data", 1), "/d/img.%da");
  EXPECT_EQ(__frm_ServisName("/d/img", 0), "/d/img.%");
  EXPECT_EQ(__frm_ScriptName("/d/img.raw"), "/d/img.fs");

  // A service file written with mean 100 and deviation 10 reads back as 80..140; only the
  // DOS-cut name exists, and SIZEZ comes from SIZZ.
  writeFile("svc.data", std::string(64, '\0'));
  writeFile("svc.%da", "  4  2  \n  100.000000000000000  10.000000000000000 \n  BSCALE=2.0E+00 \n  BITPIX=16 \n");
  setenv("SIZZ", "3", 1);
  RawKeys* k = nullptr;
  EXPECT_EQ(__frm_ReadServisFile((tempDir() + "/svc.data").c_str(), &k), 1);
  unsetenv("SIZZ");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->sizeX, 4);
  EXPECT_EQ(k->sizeY, 2);
  EXPECT_EQ(k->sizeZ, 3);
  EXPECT_DOUBLE_EQ(k->min, 80.0);
  EXPECT_DOUBLE_EQ(k->max, 140.0);
  EXPECT_EQ(k->bscale, 2.0);
  EXPECT_EQ(k->type & kDtElemMask, kDtInt16);
  __rawkeys_Free(k);

  // Two SELECT blocks in pair.fs, for pair.raw and pair.dat: each gets its own keys, and
  // one-sided ranges are fixed up.
  writeFile("pair.fs",
            "// two data files\nSELECT ( URL = \"pair.raw\" )\n{\n  SIZEX=10; SIZEY=20\n  MIN=10\n}\n"
            "select(url=\"PAIR.DAT\"){ SIZEX=30\n MAX=10 ; }\n");
  k = nullptr;
  EXPECT_EQ(__frm_ReadScriptFile((tempDir() + "/pair.dat").c_str(), &k), 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->sizeX, 30);
  EXPECT_FALSE(k->flags & (kSetMin | kSetMax));  // MAX=10 alone is dropped
  __rawkeys_Free(k);
  k = nullptr;
  EXPECT_EQ(__frm_ReadScriptFile((tempDir() + "/pair.bin").c_str(), &k), 0);
  EXPECT_EQ(__frm_ReadScriptFile((tempDir() + "/other.raw").c_str(), &k), 0);
  EXPECT_EQ(__frm_ReadScriptFile((tempDir() + "/pair.raw").c_str(), &k), 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->sizeY, 20);
  EXPECT_EQ(k->max, 10.0);  // MIN=10 alone makes MAX 10
  __rawkeys_Free(k);
}

TEST(SideFiles, RawOpenUsesServiceFile) {
  // 1200 bytes of 16-bit data described as 20 x 30 with a scale.
  std::string raw(1200, '\0');
  raw[2] = 7;
  writeFile("desc.raw", raw);
  writeFile("desc.%raw", "  20  30  \n 0 0\n BSCALE=0.5 \n BITPIX=16 \n UNSIGNED=1 \n");
  Opened o;
  open(tempDir() + "/desc.raw", o);
  ASSERT_EQ(o.sets.size(), 1u);
  const FrmDescCore& c = o.sets[0].desc.core;
  EXPECT_EQ(c.sizeX, 20);
  EXPECT_EQ(c.sizeY, 30);
  EXPECT_EQ(c.type & kDtElemFullMask, kDtInt16 | kDtUnsigned);
  EXPECT_EQ(c.scale, 0.5);
  EXPECT_EQ(values(o.sets[0])[1], 3.5);
}

// Keys whose sizes cannot hold never give an empty source called ready, nor a guess shown as if
// the keys had given it: the open is refused with the reason, or the size shown is said.
TEST(SideFiles, SizesThatCannotHoldAreSaid) {
  const struct {
    const char* name;
    const char* block;  // the script block's keys, or null for none
    int64_t bytes;
    bool refused;
    const char* said;
  } cases[] = {
      {"huge.raw", "SIZEX=2147483647; SIZEY=2147483647; BITPIX=-64;", 8000, false,
       "the size 2147483647 x 2147483647 x - of its keys does not fit the data: 5 x 178 x 1 is shown"},
      {"layers.raw", "LAYERS=2147483647; SIZEZ=2147483647; BITPIX=16;", 8000, false,
       "the size - x - x 2147483647 of its keys does not fit the data"},
      {"column.raw", "SIZEX=1; SIZEY=2147483647; BITPIX=16;", 8000, true,
       "no picture of the sizes its keys give fits the 8000 bytes of data"},
      {"one.raw", nullptr, 1, true, "its 1 bytes of data hold no picture"},
      {"fits.raw", "SIZEX=40; SIZEY=100; BITPIX=16;", 8000, false, nullptr},
  };
  for (const auto& c : cases) {
    const std::string path = writeFile(c.name, std::string(static_cast<size_t>(c.bytes), '\x05'));
    if (c.block) {
      std::string base = c.name;
      base.resize(base.size() - 4);
      writeFile(base + ".fs", "SELECT ( URL = \"" + std::string(c.name) + "\" ) { " + c.block + " }\n");
    }
    zolktest::LogCapture log;
    Opened o;
    open(path, o);
    EXPECT_EQ(o.sets.empty(), c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(o.result, kIoUnsupported) << c.name;
    }
    for (const auto& set : o.sets) EXPECT_GT(values(set).size(), 0u) << c.name;
    if (c.said) {
      EXPECT_NE(log.text().find("\"" + path + "\": " + c.said), std::string::npos) << c.name << "\n" << log.text();
    } else {
      EXPECT_EQ(log.text().find("does not fit the data"), std::string::npos) << c.name << "\n" << log.text();
    }
  }
}

// Reading a script ends with the line of its block's closing brace: a bad byte after it does not
// spoil the block; one before it drops what was read, and only SIZX, SIZY, SIZZ are left.
TEST(SideFiles, ScriptReadingEndsWithItsBlock) {
  writeFile("late.fs", "SELECT ( URL = \"late.dat\" )\n{\n  SIZEX=10; SIZEY=20\n}\n\x01 junk\n");
  writeFile("early.fs", "SELECT ( URL = \"early.dat\" )\n{\n  SIZEX=10\n \x02 SIZEY=20\n}\n");
  const std::string late = tempDir() + "/late.dat", early = tempDir() + "/early.dat";
  zolktest::LogCapture log;
  RawKeys* k = nullptr;
  EXPECT_EQ(__frm_ReadScriptFile(late.c_str(), &k), 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->sizeX, 10);
  EXPECT_EQ(k->sizeY, 20);
  EXPECT_EQ(log.text().find("$bad file"), std::string::npos);
  __rawkeys_Free(k);
  k = nullptr;
  EXPECT_EQ(__frm_ReadScriptFile(early.c_str(), &k), 0);
  EXPECT_EQ(k, nullptr);
  EXPECT_NE(log.text().find("$bad file: \"" + tempDir() + "/early.fs\""), std::string::npos);
  setenv("SIZX", "7", 1);
  EXPECT_EQ(__frm_ReadScriptFile(early.c_str(), &k), 1);
  unsetenv("SIZX");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->flags, kSetSizeX);
  EXPECT_EQ(k->sizeX, 7);
  __rawkeys_Free(k);
}

// DATATYPES names one element type: a word with several (or none) is refused, and a service
// file that gives one is not read at a size its values are not counted at.
TEST(RawKeys, DataTypesWithoutExactlyOneElementTypeAreRefused) {
  const struct {
    const char* item;
    int result;
  } cases[] = {
      {"DATATYPES=999999", -1},  // 0xF423F: 16-, 24-, 32-bit integers, 32-bit floats and 64-bit integers
      {"DATATYPES=98304", -1},   // 0x18000: 20- and 24-bit integers
      {"DATATYPES=4096", -1},    // unsigned alone, no element type
      {"DATATYPES=262144", 1},   // 32-bit floats
      {"DATATYPES=2621440", 1},  // complex 64-bit integers: one element type
  };
  for (const auto& c : cases) {
    RawKeys* k = __rawkeys_Alloc();
    EXPECT_EQ(svc(c.item, k), c.result) << c.item;
    if (c.result < 0) {
      EXPECT_FALSE(k->flags & kSetType) << c.item;
    }
    __rawkeys_Free(k);
  }
  // 3072 16-bit values 0 ... 3071: with the word refused the service file is not used.
  std::string raw;
  for (int i = 0; i < 64 * 48; ++i) raw += {char(i & 0xff), char(i >> 8)};
  const std::string path = writeFile("manytypes.raw", raw);
  writeFile("manytypes.%raw", "64 48\n100 50\nDATATYPES=999999\n");
  Opened o;
  open(path, o);
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(__builtin_popcount(o.sets[0].desc.core.type & kDtElemMask), 1);
  const std::vector<double> v = values(o.sets[0]);
  ASSERT_FALSE(v.empty());
  for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], static_cast<double>(i)) << i;
}

// A type the keys give without sizes is kept: the sizes are guessed for it, never a wider
// type that would read two, four or eight values as one.
TEST(SideFiles, ATypeGivenWithoutSizesIsKept) {
  const struct {
    const char* block;
    DataTypeCode type;
    int bytes;  // of one value
  } cases[] = {
      {"BITPIX=16;", kDtInt16, 2},
      {"BITPIX=8;", kDtInt8, 1},
      {"BITPIX=-32;", kDtFloat32, 4},
      {"SIZEX=0; BITPIX=16;", kDtInt16, 2},  // a refused size is no size
  };
  std::string raw;
  for (int i = 0; i < 64 * 48; ++i) raw += {char(i & 0xff), char(i >> 8)};
  const std::string path = writeFile("typed.raw", raw);
  for (const auto& c : cases) {
    writeFile("typed.fs", std::string("SELECT ( URL = \"typed.raw\" ) { ") + c.block + " }\n");
    Opened o;
    open(path, o);
    ASSERT_EQ(o.sets.size(), 1u) << c.block;
    const FrmDescCore& core = o.sets[0].desc.core;
    EXPECT_EQ(core.type & kDtElemMask, c.type) << c.block;
    EXPECT_EQ(core.bits, c.bytes * 8) << c.block;
    EXPECT_LE(int64_t{core.sizeX} * core.sizeY * c.bytes, int64_t(raw.size())) << c.block;
    if (c.type == kDtInt16) {
      const std::vector<double> v = values(o.sets[0]);
      ASSERT_FALSE(v.empty()) << c.block;
      for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], static_cast<double>(i)) << c.block << " " << i;
    }
  }
}

// An item a side file gives that its key refuses is said, with what became of the file's keys:
// the script passes it over, the service file is not used at all.
TEST(SideFiles, RefusedItemsAreSaid) {
  const std::string raw(6144, '\x01');
  const struct {
    const char* data;
    const char* side;  // the side file's name
    const char* text;
    std::vector<std::string> said;  // after the quoted side file's path
  } cases[] = {
      {"refneg.raw",
       "refneg.fs",
       "SELECT ( URL = \"refneg.raw\" ) { SIZEX=-64; SIZEY=48; BITPIX=7 }\n",
       {"SIZEX=-64 is not a key and value it takes: passed over",
        "BITPIX=7 is not a key and value it takes: passed over"}},
      {"refsvc.raw",
       "refsvc.%raw",
       "64 48\n100 50\nBITPIX=16; SIZEX=abc; UNSIGNED=0\n",
       {"SIZEX=abc is not a key and value it takes: none of its keys are used"}},
      {"reffine.raw", "reffine.fs", "SELECT ( URL = \"reffine.raw\" ) { SIZEX=64; SIZEY=48; BITPIX=16; }\n", {}},
      // A control byte of the file (DEL: the others refuse the whole file) is quoted as '?'.
      {"refdel.raw",
       "refdel.%raw",
       "64 48\n100 50\nBITPIX=16; SIZEX=a\x7F" "b; UNSIGNED=0\n",
       {"SIZEX=a?b is not a key and value it takes: none of its keys are used"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string path = writeFile(c.data, raw);
    const std::string side = writeFile(c.side, c.text);
    zolktest::LogCapture log;
    Opened o;
    open(path, o);
    EXPECT_EQ(o.sets.size(), 1u);
    size_t found = 0;
    for (const std::string& line : log.lines()) {
      if (line.find(" is not a key and value it takes: ") == std::string::npos) continue;
      ASSERT_LT(found, c.said.size()) << line;
      EXPECT_EQ(line, "\"" + side + "\": " + c.said[found]);
      ++found;
    }
    EXPECT_EQ(found, c.said.size());
  }
}

// Under a Turkish locale, as GTK leaves the program after its first dialog, the C library's
// tolower('I') is not 'i': keys, SELECT blocks, their URLs and extensions still match in any
// letter case, so a raw file opens with the shape its side file gives.
TEST(SideFiles, KeysNamesAndExtensionsMatchInAnyCaseUnderATurkishLocale) {
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleTurkish);
  formatsReady();
  const std::string raw(128 * 16 * 2, '\x01');
  const struct {
    const char* data;
    const char* side;  // the side file's name
    const char* text;
  } cases[] = {
      {"lower.raw", "lower.fs", "SELECT ( URL = \"lower.raw\" ) { sizex=128; sizey=16; bitpix=16; }\n"},
      // The Binary format is tried for its extension only, and the URL names the file in other case.
      {"SHIFT.BIN", "SHIFT.fs", "select(url=\"shift.bin\") { SIZEX=128; SIZEY=16; BITPIX=16; }\n"},
      {"svc.i2", "svc.%i2", "128 16\n0 0\nbitpix=16\nunsigned=1\n"},
  };
  zolktest::LocaleScope turkish(zolktest::kLocaleTurkish);
  ASSERT_TRUE(turkish.active());
  ASSERT_NE(std::tolower('I'), 'i');  // the locale that breaks a C library fold
  EXPECT_EQ(__frm_ExtListHas(IOFormatAt(0)->extensions, "FITS"), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string path = writeFile(c.data, raw);
    writeFile(c.side, c.text);
    zolktest::LogCapture log;
    Opened o;
    open(path, o);
    ASSERT_EQ(o.sets.size(), 1u) << log.text();
    const FrmDescCore& core = o.sets[0].desc.core;
    EXPECT_EQ(core.sizeX, 128);
    EXPECT_EQ(core.sizeY, 16);
    EXPECT_EQ(core.type & kDtElemMask, kDtInt16);
    EXPECT_EQ(log.text().find(" is not a key and value it takes: "), std::string::npos) << log.text();
  }
}

// A byte order or a signedness a side file gives by itself (no type key beside it) is the one
// the data are read in, in a script's block and in a service file, for a raw file and over a
// FITS file's own.
TEST(SideFiles, AByteOrderOrSignednessGivenAloneIsTheOneRead) {
  // Words whose low byte, read little-endian, has the top bit: 0x0182, 0x0384, ... as stored.
  std::string words;
  for (int i = 0; i < 8; ++i) words += {char(2 * i + 1), char(0x82 + 2 * i)};
  enum Read { kBig, kLittleUnsigned, kLittleSigned };
  auto want = [](Read r, int i) {
    const int big = (2 * i + 1) * 256 + 0x82 + 2 * i, little = (0x82 + 2 * i) * 256 + 2 * i + 1;
    return double(r == kBig ? big : r == kLittleUnsigned ? little : little - 65536);
  };
  const std::string fits = fitsFile({"SIMPLE  =                    T", "BITPIX  =                   16",
                                     "NAXIS   =                    2", "NAXIS1  =                    4",
                                     "NAXIS2  =                    2"},
                                    0);
  const struct {
    const char* data;
    std::string bytes;
    const char* side;
    const char* text;
    Read read;
  } cases[] = {
      // A raw file's words are little-endian unless the keys say they are swapped.
      {"order1.raw", words, "order1.fs", "SELECT ( URL = \"order1.raw\" ) { SIZEX=4; SIZEY=2; BYTESWAP=1; }\n", kBig},
      {"order2.raw", words, "order2.%raw", "  4  2  \n 0 0\n BYTESWAP=1 \n", kBig},
      {"order3.raw", words, "order3.fs",
       "SELECT ( URL = \"order3.raw\" ) { SIZEX=4; SIZEY=2; BYTESWAP=0; UNSIGNED=1; }\n", kLittleUnsigned},
      {"order4.raw", words, "order4.%raw", "  4  2  \n 0 0\n UNSIGNED=0 \n", kLittleSigned},
      // A FITS file's words are big-endian unless the keys say otherwise.
      {"order5.fits", fits + words, "order5.fs", "SELECT ( URL = \"order5.fits\" ) { BYTESWAP=0; }\n", kLittleSigned},
      {"order6.fits", fits + words, "order6.%fits", "  4  2  \n 0 0\n BYTESWAP=0 \n", kLittleSigned},
  };
  for (const auto& c : cases) {
    const std::string path = writeFile(c.data, c.bytes);
    writeFile(c.side, c.text);
    Opened o;
    open(path, o);
    ASSERT_EQ(o.sets.size(), 1u) << c.data;
    const std::vector<double> v = values(o.sets[0]);
    ASSERT_EQ(v.size(), 8u) << c.data;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], want(c.read, i)) << c.data << " " << i;
  }
}
