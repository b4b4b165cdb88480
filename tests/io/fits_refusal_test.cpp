// FITS files the reader knows for its own and does not read: each is refused with its reason
// in the log (a refusal the opening road shows and that ends its probing). Files that are no
// FITS at all, however large, are given up within their first block, and a header that never
// ends within a bounded number of blocks: the cards kept stay bounded by that, not by the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "io/formats/fits.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/request.h"
#include "support_io.h"
#include "support_log.h"
#include "support_run.h"
#include "util/name_marks.h"

using namespace iotest;

namespace {

const std::string kSimple = "SIMPLE  =                    T";
const std::string kBitpix16 = "BITPIX  =                   16";

std::string card(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  return k + "= " + std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
}

std::string naxis(int n, int value) { return card(n ? "NAXIS" + std::to_string(n) : "NAXIS", std::to_string(value)); }

// What a scan of the primary header kept and how far it read.
struct Scanned {
  int cards = 0;
  int64_t reach = 0;  // the last card position looked at
  int noHeader = 0;
  std::string fault;
};

Scanned scanPrimary(const std::string& path) {
  Scanned s;
  IOFile* f = nullptr;
  if (__IOCreate(&f, kIoBinary, path.c_str()) < kIoDone) return s;
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindFits);
  h.options = kFitsOptPrimary;
  h.fileLength = h.endOffset = h.scanLimit = f->length;
  std::vector<char> buffer(kFitsScanBuffer);
  __frm_FitsHeaderParse(&h, f, buffer.data());
  for (const HdrCard* c = h.cards.head; c; c = c->next) ++s.cards;
  s.reach = h.scanPos;
  s.noHeader = h.noHeader;
  s.fault = h.fault;
  __frm_HeaderFree(&h);
  __IOFileRelease(&f);
  return s;
}

}  // namespace

TEST(FitsRefusal, AstropyFilesWithoutAnImageAreRefusedWithTheirReason) {
  ASSERT_EQ(run(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_kinds_peer.py " + tempDir()), 0);
  struct Case {
    const char* name;
    int result;
    const char* said;  // after the path, or "" for a file that opens
    int32_t sizeX = 0, sizeY = 0;
  };
  const Case cases[] = {
      {"bintable.fits", kIoUnsupported,
       "no image in this FITS file: its primary HDU holds no data and the extension after it is a table (BINTABLE)"},
      {"asciitable.fits", kIoUnsupported,
       "no image in this FITS file: its primary HDU holds no data and the extension after it is a table (TABLE)"},
      {"compressed.fits", kIoUnsupported,
       "no image in this FITS file: its primary HDU holds no data and the extension after it is a compressed "
       "image, which is not read"},
      {"headeronly.fits", kIoUnsupported,
       "no image in this FITS file: its primary HDU holds no data and no extension follows"},
      {"emptyimage.fits", kIoUnsupported,
       "no image in this FITS file: its primary HDU holds no data and the extension after it holds no image data "
       "either"},
      {"groups.fits", kIoUnsupported, "random-groups FITS data (GROUPS = T, NAXIS1 = 0) are not read"},
      {"imagetable.fits", kIoDone, "", 4, 3},
      {"naxis4.fits", kIoDone, "", 4, 3},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    const std::string path = tempDir() + "/" + c.name;
    Opened o;
    open(path, o);
    EXPECT_EQ(o.result, c.result) << c.name << "\n" << log.text();
    if (*c.said) {
      EXPECT_TRUE(o.sets.empty()) << c.name;
      EXPECT_NE(log.text().find("\"" + path + "\": " + c.said), std::string::npos) << c.name << "\n" << log.text();
    } else {
      ASSERT_EQ(o.sets.size(), 1u) << c.name;
      EXPECT_EQ(o.sets[0].desc.core.sizeX, c.sizeX) << c.name;
      EXPECT_EQ(o.sets[0].desc.core.sizeY, c.sizeY) << c.name;
      EXPECT_EQ(values(o.sets[0]), std::vector<double>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << c.name;
    }
  }
  EXPECT_EQ(__IOFileCount(), 0);
}

// The standard allows NAXIS 0 to 999 and one NAXISn card, a whole number not negative, for each
// axis it counts: a header that breaks this is broken, whatever its data would make of it.
TEST(FitsRefusal, AxesOutsideTheStandardMakeABrokenHeader) {
  struct Case {
    const char* name;
    std::vector<std::string> axes;
    const char* fault;
  };
  const Case cases[] = {
      {"negative1.fits", {naxis(0, 2), naxis(1, -10), naxis(2, 144)}, "NAXIS1 = -10 is negative"},
      {"negative2.fits", {naxis(0, 2), naxis(1, 10), naxis(2, -1)}, "NAXIS2 = -1 is negative"},
      {"naxis999.fits", {naxis(0, 999), naxis(1, 10), naxis(2, 7)}, "NAXIS3 is missing (NAXIS = 999)"},
      {"naxis1000.fits", {naxis(0, 1000), naxis(1, 10), naxis(2, 7)}, "NAXIS = 1000 is outside 0-999"},
      {"naxisneg.fits", {naxis(0, -1), naxis(1, 10), naxis(2, 7)}, "NAXIS = -1 is outside 0-999"},
      {"naxisword.fits", {card("NAXIS", "'two'"), naxis(1, 10), naxis(2, 7)}, "NAXIS = 'two' is not a number"},
      {"naxisreal.fits", {naxis(0, 2), naxis(1, 10), card("NAXIS2", "4.8E1")}, "NAXIS2 = 4.8E1 is not a whole number"},
      {"naxistail.fits", {naxis(0, 2), card("NAXIS1", "10abc"), naxis(2, 7)}, "NAXIS1 = 10abc is not a number"},
      {"twice.fits", {naxis(0, 2), naxis(0, 2), naxis(1, 10), naxis(2, 7)}, "NAXIS is given twice"},
      {"twice2.fits", {naxis(0, 2), naxis(1, 10), naxis(2, 7), naxis(2, 7)}, "NAXIS2 is given twice"},
      {"no1.fits", {naxis(0, 2), naxis(2, 10)}, "NAXIS1 is missing (NAXIS = 2)"},
      {"twice6.fits",
       {naxis(0, 6), naxis(1, 4), naxis(2, 3), naxis(3, 1), naxis(4, 1), naxis(5, 1), naxis(6, 1), naxis(6, 1)},
       "NAXIS6 is given twice"},
      {"no5.fits", {naxis(0, 6), naxis(1, 4), naxis(2, 3), naxis(3, 1), naxis(4, 1), naxis(6, 1)},
       "NAXIS5 is missing (NAXIS = 6)"},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    std::vector<std::string> cards{kSimple, kBitpix16};
    cards.insert(cards.end(), c.axes.begin(), c.axes.end());
    std::string header;
    for (std::string k : cards) {
      k.resize(80, ' ');
      header += k;
    }
    header += std::string("END").append(77, ' ');
    header.resize((header.size() + 2879) / 2880 * 2880, ' ');
    const std::string path = writeFile(c.name, header + std::string(2880, '\x01'));
    Opened o;
    open(path, o);
    EXPECT_EQ(o.result, kIoUnsupported) << c.name;
    EXPECT_TRUE(o.sets.empty()) << c.name;
    const std::string said = "\"" + path + "\": broken FITS header: " + c.fault;
    EXPECT_NE(log.text().find(said), std::string::npos) << c.name << "\n" << log.text();
  }
  EXPECT_EQ(__IOFileCount(), 0);
}

// A file of megabytes that is no FITS: the scan gives up within its first block, keeping no
// more cards than that block holds.
TEST(FitsRefusal, ALargeFileThatIsNoFitsIsGivenUpWithinItsFirstBlock) {
  std::string printable(4 << 20, ' ');
  uint32_t seed = 12345;
  for (char& ch : printable) {
    seed = seed * 1103515245u + 12345u;
    ch = static_cast<char>(0x20 + (seed >> 16) % 95);
  }
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"sevens.fits", std::string(4 << 20, '7')}, {"printable.fits", printable}};
  for (const auto& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, c.bytes);
    Opened o;
    open(path, o, "FITS");
    EXPECT_EQ(o.result, kIoBadArgument) << c.name;
    EXPECT_NE(log.text().find("\"" + path + "\": no FITS header: no keyword card in the first 2880 bytes"),
              std::string::npos)
        << c.name << "\n" << log.text();
    const Scanned s = scanPrimary(path);
    EXPECT_EQ(s.noHeader, 1) << c.name;
    EXPECT_LE(s.reach, 2 * kFitsBlock) << c.name;
    EXPECT_LE(s.cards, 2 * kFitsBlock / kFitsCard) << c.name;
  }
}

// A header that began: it ends within the bound of blocks, and a card of bytes that are no
// text is no header card. Either way the file is refused with the reason.
TEST(FitsRefusal, AHeaderWithoutEndIsBoundedAndRefused) {
  std::string comments;
  const int cards = (kFitsHeaderBlocksMax + 20) * (kFitsBlock / kFitsCard);
  for (int i = 0; i < cards; ++i) {
    std::string k = "COMMENT no end in sight " + std::to_string(i);
    k.resize(80, ' ');
    comments += k;
  }
  std::string simple = kSimple;
  simple.resize(80, ' ');
  std::string start = simple + std::string(kBitpix16).append(80 - kBitpix16.size(), ' ');
  const struct {
    const char* name;
    std::string bytes;
    std::string fault;
    int maxCards;
  } cases[] = {
      {"endless.fits", simple + comments,
       "no END card within " + std::to_string(kFitsHeaderBlocksMax) + " blocks of 2880 bytes of the header's start",
       kFitsHeaderBlocksMax * (kFitsBlock / kFitsCard) + 1},
      {"binary.fits", start + std::string(160, ' ') + std::string(1 << 20, '\x01'),
       "the header holds bytes that are not text at byte 320, before any END card", 4},
      {"noend.fits", start, "the header has no END card", 2},
  };
  for (const auto& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, c.bytes);
    Opened o;
    open(path, o);
    EXPECT_EQ(o.result, kIoUnsupported) << c.name;
    EXPECT_NE(log.text().find("\"" + path + "\": broken FITS header: " + c.fault), std::string::npos)
        << c.name << "\n" << log.text();
    const Scanned s = scanPrimary(path);
    EXPECT_EQ(s.fault, c.fault) << c.name;
    EXPECT_LE(s.cards, c.maxCards) << c.name;
  }
}

namespace {
std::vector<std::string> gShown;
// The status line's text, still logged as the headless stand-in does.
void keepShown(const char* text) {
  gShown.push_back(text);
  __cell_input_StatusStandIn()(text);
}
}  // namespace

// BSCALE = 0 would turn every value into BZERO: the stored values are read, and the log says
// why. A BSCALE that is no number (0x10 used to be read as 0) is a card that is not used. Either
// way the status line says so: the values shown are not the ones the file meant.
TEST(FitsRefusal, AZeroOrUnreadableScaleLeavesTheStoredValues) {
  struct Case {
    const char* name;
    const char* bscale;
    double value;  // every value: the stored 0x0101 = 257, scaled or not
    const char* said;
    const char* shown;  // on the status line after the quoted path; "" when nothing is
  };
  const Case cases[] = {
      {"zero.fits", "0", 257.0, "BSCALE = 0 would make every value 5: the stored values are read unscaled",
       "BSCALE = 0 would make every value 5: the stored values are read unscaled"},
      {"zerof.fits", "0.0E+00", 257.0, "BSCALE = 0 would make every value 5: the stored values are read unscaled",
       "BSCALE = 0 would make every value 5: the stored values are read unscaled"},
      {"hex.fits", "0x10", 262.0, "invalid fits hdu: BSCALE = 0x10 is not a number: the card is not used",
       "BSCALE = 0x10 is not a number: the values are read without it"},
      {"word.fits", "'abc'", 262.0, "invalid fits hdu: BSCALE = 'abc' is not a number: the card is not used",
       "BSCALE = 'abc' is not a number: the values are read without it"},
      {"dexp.fits", "2.0D0", 519.0, "", ""},
  };
  for (const Case& c : cases) {
    zolktest::LogCapture log;
    const std::string path =
        writeFile(c.name, fitsFile({kSimple, kBitpix16, naxis(0, 2), naxis(1, 4), naxis(2, 2), card("BSCALE", c.bscale),
                                    card("BZERO", "5")},
                                   16));
    gShown.clear();
    __cell_input_StatusHookSet(keepShown);
    Opened o;
    open(path, o);
    __cell_input_StatusHookSet(__cell_input_StatusStandIn());
    ASSERT_EQ(o.sets.size(), 1u) << c.name << "\n" << log.text();
    EXPECT_EQ(values(o.sets[0]), std::vector<double>(8, c.value)) << c.name;
    if (*c.said) {
      EXPECT_NE(log.text().find(c.said), std::string::npos) << c.name << "\n" << log.text();
    }
    const std::string shown = "\"" + __nameMarked(path) + "\": " + c.shown;
    EXPECT_EQ(gShown, *c.shown ? std::vector<std::string>{shown} : std::vector<std::string>{}) << c.name;
  }
}

// BLANK at the edges of its integer type, in files astropy wrote (fits_blank_range_peer.py beside
// this file): the last stored value of each end marks its pixels undefined; the first value past
// it is no stored value, is said on the status line, and the pixel that holds the same low bits
// stays a number.
TEST(FitsRefusal, ABlankPastItsTypeMarksNothingAndTheLastStoredValueMarksItsPixels) {
  const std::string dir = tempDir() + "/blank_range";
  ASSERT_EQ(run("mkdir -p " + dir), 0);
  int rc = -1;
  const std::string listed = zolktest::runCapture(
      std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_blank_range_peer.py " + dir, &rc);
  ASSERT_EQ(rc, 0) << listed;
  std::istringstream lines(listed);
  std::string name;
  int bitpix = 0;
  long long blank = 0;
  int undefined = 0, files = 0;
  while (lines >> name >> bitpix >> blank >> undefined) {
    SCOPED_TRACE(name);
    ++files;
    const std::string path = dir + "/" + name + ".fits";
    gShown.clear();
    __cell_input_StatusHookSet(keepShown);
    Opened o;
    open(path, o);
    __cell_input_StatusHookSet(__cell_input_StatusStandIn());
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    const std::vector<double> want = readF64(dir + "/" + name + ".f64");
    const std::vector<double> got = values(o.sets[0]);
    ASSERT_EQ(got.size(), want.size());
    int nans = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      nans += std::isnan(got[i]);
      EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))
          << "value " << i << ": " << got[i] << ", not " << want[i];
    }
    EXPECT_EQ(nans, undefined);
    // A BLANK that marks nothing says so; one that marks pixels says nothing.
    const std::vector<std::string> said =
        undefined ? std::vector<std::string>{}
                  : std::vector<std::string>{"\"" + __nameMarked(path) + "\": BLANK = " + std::to_string(blank) +
                                             " is no stored value of BITPIX " + std::to_string(bitpix) +
                                             ": no pixel is taken as undefined"};
    EXPECT_EQ(gShown, said);
  }
  EXPECT_EQ(files, 13);
}

// A BITPIX that no element type reads is the reason given, not a missing END card.
TEST(FitsRefusal, ABadBitpixIsTheReasonGiven) {
  for (const char* bitpix : {"-8", "12", "24", "0", "'X'"}) {
    std::string header;
    for (const std::string& c : {kSimple, card("BITPIX", bitpix), naxis(0, 2), naxis(1, 4), naxis(2, 4), std::string("END")})
      header += std::string(c).append(80 - c.size(), ' ');
    header.resize(kFitsBlock, ' ');
    zolktest::LogCapture log;
    const std::string path = writeFile("bitpix.fits", header + std::string(kFitsBlock, '\0'));
    Opened o;
    open(path, o);
    EXPECT_EQ(o.result, kIoUnsupported) << bitpix;
    const std::string said = std::string("broken FITS header: BITPIX = ") + bitpix +
                             " is not one of 8, 16, 32, 64, -32, -64";
    EXPECT_NE(log.text().find(said), std::string::npos) << bitpix << "\n" << log.text();
    EXPECT_EQ(log.text().find("no END card"), std::string::npos) << bitpix;
  }
}

// NAXIS = 0 or NAXISn = 0 says an HDU has no data: the bytes after its header (other headers,
// or anything) are never shown as its picture, however many data-less extensions follow.
TEST(FitsRefusal, HeadersThatDeclareNoDataAreNoPicture) {
  auto hdu = [](std::vector<std::string> cards) {
    std::string h;
    cards.push_back("END");
    for (const std::string& c : cards) h += std::string(c).append(80 - c.size(), ' ');
    h.resize((h.size() + kFitsBlock - 1) / kFitsBlock * kFitsBlock, ' ');
    return h;
  };
  const std::string emptyExt = hdu({card("XTENSION", "'IMAGE   '"), card("BITPIX", "8"), naxis(0, 0),
                                    card("PCOUNT", "0"), card("GCOUNT", "1")});
  const std::string primary0 = hdu({kSimple, card("BITPIX", "8"), naxis(0, 0), card("EXTEND", "T")});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"two_empty_ext.fits", primary0 + emptyExt + emptyExt},
      {"many_empty_ext.fits", primary0 + emptyExt + emptyExt + emptyExt + emptyExt},
      {"naxis1_zero.fits", hdu({kSimple, kBitpix16, naxis(0, 2), naxis(1, 0), naxis(2, 360)}) + std::string(kFitsBlock, '\x11')},
  };
  for (const auto& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, c.bytes);
    Opened o;
    open(path, o);
    EXPECT_EQ(o.result, kIoUnsupported) << c.name;
    EXPECT_TRUE(o.sets.empty()) << c.name;
    EXPECT_NE(log.text().find("no image in this FITS file: its primary HDU holds no data"), std::string::npos)
        << c.name << "\n" << log.text();
  }
}

// Rows are read whole, so a row longer than the largest read is refused with that limit named:
// never opened narrower with its neighbours' values inside it, nor as an empty source.
TEST(FitsRefusal, ARowLongerThanTheLargestReadIsRefused) {
  const struct {
    const char* bitpix;
    int width;
    bool refused;
  } cases[] = {{"8", 70000000, true}, {"-64", 10000000, true}, {"8", 1 << 26, false}, {"-64", 1 << 23, false}};
  for (const auto& c : cases) {
    std::string header;
    for (const std::string& k : {kSimple, card("BITPIX", c.bitpix), naxis(0, 2), naxis(1, c.width), naxis(2, 1),
                                 std::string("END")})
      header += std::string(k).append(80 - k.size(), ' ');
    header.resize(kFitsBlock, ' ');
    zolktest::LogCapture log;
    // The data are not written: a sparse tail is enough for the header's sizes.
    const std::string path = writeFile("wide.fits", header);
    const int64_t bytes = int64_t{c.width} * (std::abs(std::atoi(c.bitpix)) / 8);
    ASSERT_EQ(truncate(path.c_str(), kFitsBlock + bytes), 0);
    Opened o;
    open(path, o);
    const std::string said = "NAXIS1 = " + std::to_string(c.width) + ": a row of " + std::to_string(bytes) +
                             " bytes is more than the 64 MiB a row may hold";
    EXPECT_EQ(log.text().find(said) != std::string::npos, c.refused) << c.width << "\n" << log.text();
    if (c.refused) {
      EXPECT_EQ(o.result, kIoUnsupported) << c.width;
      EXPECT_TRUE(o.sets.empty()) << c.width;
    } else {
      ASSERT_EQ(o.sets.size(), 1u) << c.width;
      EXPECT_EQ(o.sets[0].desc.core.sizeX, c.width);
      EXPECT_EQ(o.sets[0].desc.core.dataOffset, kFitsBlock);
    }
  }
}

// A data set the attach refuses (no memory for its picture) leaves the read with the attach's
// answer: the opening road then says why, where it once ended as if a source had opened.
TEST(FitsRefusal, ADataSetTheAttachRefusesIsNotReadAsOpened) {
  const std::string path = writeFile("refused_attach.fits",
                                     fitsFile({kSimple, kBitpix16, naxis(0, 2), naxis(1, 4), naxis(2, 3)}, 24));
  const IOAttachHook kept = __cell_input_AttachHook();
  struct Refusing {
    int calls = 0;
    static int attach(void* self, IORequest*) {
      ++static_cast<Refusing*>(self)->calls;
      return kIoNoMemory;
    }
  } refusing;
  ASSERT_EQ(__cell_input_AttachHookSet({Refusing::attach, &refusing}), 1);
  IORequest req{};
  req.path = path.c_str();
  const int r = __frm_ReadFits(&req);
  __IOFileRelease(&req.file);
  __cell_input_AttachHookSet(kept);
  EXPECT_EQ(refusing.calls, 1);
  EXPECT_EQ(r, kIoNoMemory);
}
