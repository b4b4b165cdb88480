// The FITS header scan over headers that are odd but readable: where END puts the data, how
// garbage and cards that fail both card tests are passed over, which keyword cards count, and
// which HDUs of a file become data sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "io/collect.h"
#include "io/formats/fits.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "io/request.h"
#include "support_io.h"
#include "support_log.h"

using namespace iotest;

namespace {

std::string card(const std::string& key, const std::string& value) {
  std::string k = key;
  k.resize(8, ' ');
  return k + "= " + std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
}

const std::string kSimple = card("SIMPLE", "T");
const std::string kBitpix8 = card("BITPIX", "8");

struct Scan {
  int64_t hduStart = 0, dataOffset = 0, firstValid = 0;
  int32_t bits = 0, naxis = 0, errors = 0;
  std::vector<int32_t> axes;
  std::vector<std::string> keys;  // keywords of the cards kept
};

// Scans the header at `base` of the file's bytes with the options a read gives it.
Scan scan(const std::string& name, const std::string& bytes, uint32_t options, int64_t base = 0) {
  const std::string path = writeFile(name, bytes);
  Scan s;
  IOFile* f = nullptr;
  if (__IOCreate(&f, kIoBinary, path.c_str()) < kIoDone) return s;
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindFits);
  h.options = options;
  h.baseOffset = base;
  h.fileLength = h.endOffset = f->length;
  h.scanLimit = f->length - base;
  std::vector<char> buffer(kFitsScanBuffer);
  __frm_FitsHeaderParse(&h, f, buffer.data());
  s.hduStart = h.hduStart;
  s.dataOffset = h.dataOffset;
  s.firstValid = h.firstValid;
  s.bits = h.bits;
  s.naxis = h.naxis;
  s.errors = h.errors;
  for (int i = 0; i < h.axisCount; ++i) s.axes.push_back(h.axes[i]);
  for (const HdrCard* c = h.cards.head; c; c = c->next) s.keys.push_back(c->keyword ? c->keyword.c_str() : "");
  __frm_HeaderFree(&h);
  __IOFileRelease(&f);
  return s;
}

std::string block(std::string cards) {
  cards.resize((cards.size() + 2879) / 2880 * 2880, ' ');
  return cards;
}

std::string cardsOf(std::initializer_list<std::string> cards) {
  std::string s;
  for (const auto& c : cards) {
    std::string t = c;
    t.resize(80, ' ');
    s += t;
  }
  return s;
}

}  // namespace

TEST(FitsScan, HeaderEdges) {
  // 35 cards and END fill one block exactly; 36 cards put END first in the next one.
  std::string full;
  for (int i = 0; i < 36; ++i) full += cardsOf({card("KEY" + std::to_string(i), std::to_string(i))});
  const std::string lowCard = "lowkey  = 'abc'                / RA AND DEC OF THE OBJECT";
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t options;
    int64_t hduStart, dataOffset;
    int32_t bits, naxis;
    std::vector<int32_t> axes;
    bool errors;
  };
  const Case cases[] = {
      {"END first in a new block", block(cardsOf({kSimple, kBitpix8, card("NAXIS", "0")}) + full.substr(240) +
                                         cardsOf({"END"})),
       kFitsOptPrimary, 0, 5760, 8, 0, {}, false},
      {"leading garbage", block("\x01\x02xy#" + cardsOf({kSimple, kBitpix8, card("NAXIS", "1"), card("NAXIS1", "6"), "END"})),
       kFitsOptPrimary, 5, 2885, 8, 1, {6}, false},
      {"a later card that fails both tests", block(cardsOf({kSimple, kBitpix8, card("NAXIS", "2"), lowCard,
                                                            card("NAXIS1", "3"), card("NAXIS2", "2"), "END"})),
       kFitsOptPrimary, 0, 2880, 8, 2, {3, 2}, false},
      {"NAXIS5 dropped", block(cardsOf({kSimple, kBitpix8, card("NAXIS", "1"), card("NAXIS1", "6"),
                                        card("NAXIS5", "2"), "END"})),
       kFitsOptPrimary, 0, 2880, 8, 1, {6}, true},
      {"NAXIS2 without NAXIS1", block(cardsOf({kSimple, kBitpix8, card("NAXIS", "2"), card("NAXIS2", "4"), "END"})),
       kFitsOptPrimary, 0, 2880, 8, 2, {-1, 4}, true},
      {"BITPIX 0 ends the scan", block(cardsOf({kSimple, card("BITPIX", "0"), card("NAXIS", "1"), "END"})),
       kFitsOptPrimary, 0, 0, 0, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scan s = scan("scan.fits", c.bytes + std::string(2880, '\x01'), c.options);
    EXPECT_EQ(s.hduStart, c.hduStart);
    EXPECT_EQ(s.dataOffset, c.dataOffset);
    EXPECT_EQ(s.bits, c.bits);
    EXPECT_EQ(s.naxis, c.naxis);
    EXPECT_EQ(s.axes, c.axes);
    EXPECT_EQ(s.errors > 0, c.errors) << s.errors;
  }
}

// Past the first valid card a card that fails both tests goes whole, in the primary header as
// in an extension's: the cards after it keep their columns and the image reads as the peer
// reads it. A card dropped for a keyword not in upper case is named in the log.
TEST(FitsScan, ACardThatFailsBothTestsIsDroppedWhole) {
  zolktest::LogCapture log;
  const std::string lowCard = "lowkey  = 'abc'                / RA AND DEC OF THE OBJECT";
  const std::string primary = block(cardsOf({kSimple, kBitpix8, card("NAXIS", "2"), lowCard, card("NAXIS1", "3"),
                                             card("NAXIS2", "2"), card("OBJECT", "'M31'"), "END"}));
  std::string data = "\x01\x02\x03\x04\x05\x06";
  data.resize(2880, '\0');
  std::string ext = block(cardsOf({card("XTENSION", "'IMAGE   '"), kBitpix8, card("NAXIS", "2"), lowCard,
                                   card("NAXIS1", "2"), card("NAXIS2", "2"), card("PCOUNT", "0"),
                                   card("GCOUNT", "1"), "END"}));
  std::string extData = "\x07\x08\x09\x0a";
  extData.resize(2880, '\0');
  Opened o;
  open(writeFile("lower.fits", primary + data + ext + extData), o);
  ASSERT_EQ(o.result, kIoDone);
  ASSERT_EQ(o.sets.size(), 2u);
  EXPECT_EQ(values(o.sets[0]), std::vector<double>({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(values(o.sets[1]), std::vector<double>({7, 8, 9, 10}));
  std::vector<std::string> keys;
  for (const HdrCard* c = o.sets[0].header->cards.head; c; c = c->next) keys.push_back(c->keyword.c_str());
  EXPECT_EQ(keys, std::vector<std::string>({"SIMPLE", "BITPIX", "NAXIS", "NAXIS1", "NAXIS2", "OBJECT"}));
  const std::vector<std::string> lines = log.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "invalid fits card: keyword \"lowkey\" is not in upper case, card dropped"),
            2)
      << log.text();
}

// Each header names the first few such cards and counts the rest; cards that are no keyword
// cards in any case (bytes that are not text, a keyword of other characters) are not named.
TEST(FitsScan, LowerCaseKeywordsAreNamedInTheLog) {
  std::vector<std::string> cards{kSimple, kBitpix8, card("NAXIS", "1"), card("NAXIS1", "4")};
  for (int i = 0; i < 10; ++i) cards.push_back(card("Mixed" + std::to_string(i), std::to_string(i)));
  cards.push_back("date-obs= '2024-01-02'");
  cards.push_back("COMMENT lower case text here stays");
  cards.push_back("#weird  = 1");
  cards.push_back("END");
  std::string bytes;
  for (std::string c : cards) bytes += c.append(80 - c.size(), ' ');
  zolktest::LogCapture log;
  Opened o;
  open(writeFile("mixed.fits", block(bytes) + std::string(2880, '\x02')), o);
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(values(o.sets[0]), std::vector<double>(4, 2.0));
  std::vector<std::string> named;
  for (const std::string& l : log.lines())
    if (l.rfind("invalid fits card:", 0) == 0) named.push_back(l);
  std::vector<std::string> want;
  for (int i = 0; i < 8; ++i)
    want.push_back("invalid fits card: keyword \"Mixed" + std::to_string(i) + "\" is not in upper case, card dropped");
  want.push_back("invalid fits card: 3 more cards dropped, their keywords not in upper case");
  EXPECT_EQ(named, want) << log.text();
}

// Which HDUs become data sets: an image extension after a primary image is a second set, a
// table is none, and the type test attaches nothing yet says the file is readable.
TEST(FitsScan, HdusThatBecomeDataSets) {
  const std::string primary = block(
      cardsOf({kSimple, kBitpix8, card("NAXIS", "2"), card("NAXIS1", "2"), card("NAXIS2", "2"), "END"}));
  std::string data = "\x01\x02\x03\x04";
  data.resize(2880, '\0');
  auto ext = [](const std::string& kind) {
    return block(cardsOf({card("XTENSION", "'" + kind + "'"), kBitpix8, card("NAXIS", "2"), card("NAXIS1", "2"),
                          card("NAXIS2", "1"), card("PCOUNT", "0"), card("GCOUNT", "1"), "END"})) +
           std::string("\x09\x0a") + std::string(2878, '\0');
  };
  struct Case {
    const char* name;
    std::string bytes;
    size_t sets;
  };
  const Case cases[] = {
      {"image.fits", primary + data + ext("IMAGE   "), 2},
      {"bintable.fits", primary + data + ext("BINTABLE"), 1},
      {"unknown.fits", primary + data + ext("FOO     "), 1},
  };
  formatsReady();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile(c.name, c.bytes);
    Opened o;
    open(path, o);
    EXPECT_EQ(o.result, kIoDone);
    ASSERT_EQ(o.sets.size(), c.sets);
    EXPECT_EQ(values(o.sets[0]), std::vector<double>({1, 2, 3, 4}));
    if (c.sets == 2) {
      EXPECT_EQ(values(o.sets[1]), std::vector<double>({9, 10}));
    }

    std::vector<IODataSet> tested;
    EXPECT_EQ(__io_ProbeRead(path.c_str(), nullptr, kOpenTestOnly, &tested), kIoDone);
    EXPECT_TRUE(tested.empty());
  }
  EXPECT_EQ(__IOFileCount(), 0);
}
