// The world coordinate cards the FITS writer rewrites for a resampled picture, form by form:
// what carries over exactly (PV parameters, SIP under a shift, a third axis), what is left out
// and said (lookup tables, a system with a value that is no number), and the older keyword
// forms. astropy.wcs compares each written file with the same cards written unmapped, and
// fitsverify reads it.
#include "io/formats/fits_wcs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/output.h"
#include "support_io.h"
#include "support_log.h"
#include "support_run.h"

using namespace iotest;

namespace {

constexpr int32_t kW = 20, kH = 12;

// Doubles of a W x H picture handed to the writer in whole rows.
struct Rows {
  std::vector<double> v = std::vector<double>(size_t(kW) * kH, 1.5);
  CellDataBlock block;
  static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
    auto* s = static_cast<Rows*>(ctx);
    if (r->y >= kH || r->x >= kW) return 1;
    CellDataBlock& b = s->block;
    b.data = s->v.data();
    b.fullW = kW, b.fullH = kH;
    b.regionX = r->x, b.regionY = r->y;
    b.regionW = std::min(r->width, kW - r->x), b.regionH = std::min(r->height, kH - r->y);
    if (b.regionW < r->width) r->clip |= kOutWidthShrank;
    if (b.regionH < r->height) r->clip |= kOutHeightShrank;
    *out = &b;
    return 3;
  }
};

// Writes the picture with the cards, through the map when one is given; what was left out.
std::string write(const std::vector<std::pair<const char*, const char*>>& cards, const PixelMap* map,
                  const std::string& path) {
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindFits);
  for (const auto& [k, v] : cards) __hdr_CardAppend(&h.cards, k, v, nullptr);
  Rows rows;
  IOWriteCell cell;
  cell.source = IOWriteSource{Rows::fetch, &rows, kDtFloat64, 1, 8, kW, kH};
  IOWriteJob job;
  job.cell = &cell;
  job.sourceHeader = &h;
  job.outType = kDtFloat32 | kDtSwapped;
  job.conv.channels = 1;
  job.conv.scale = 1.0;
  job.srcWidth = kW, job.srcHeight = kH;
  __output_JobWhole(&job);
  if (map) job.mapped = true, job.pixelMap = *map;
  EXPECT_EQ(__frm_WriteFits(&job, path.c_str()), kIoDone);
  __output_CellFree(&cell);
  __hdr_ListFree(&h.cards);
  return job.cardsLeftOut;
}

using Cards = std::vector<std::pair<const char*, const char*>>;

// Two celestial axes of the types given, and more cards; `first` before them all.
Cards celestial(const char* type1, const char* type2, Cards more, Cards first = {}) {
  Cards c = first;
  c.insert(c.end(), {{"CTYPE1", type1}, {"CTYPE2", type2}, {"CRVAL1", "45"},
                     {"CRVAL2", "-30"}, {"CRPIX1", "8.5"}, {"CRPIX2", "5"}});
  c.insert(c.end(), more.begin(), more.end());
  return c;
}

}  // namespace

TEST(FitsWcs, EachFormCarriesOverOrIsLeftOutAndSaid) {
  struct Case {
    const char* name;
    Cards cards;
    PixelMap map;
    const char* leftOut;
    const char* absent;  // keywords the written file must not hold
    const char* want;    // the peer's verdict
  };
  const PixelMap turn90{0, -1, 20, 1, 0, 0}, shift{1, 0, 3.25, 0, 1, -2}, flipX{-1, 0, 20, 0, 1, 0};
  const PixelMap scale2{0.5, 0, 0, 0, 0.5, 0}, skew{0.8, -0.3, 5, 0.4, 0.9, -2}, flipBoth{-1, 0, 20, 0, -1, 12};
  const Case cases[] = {
      // TPV's polynomial acts on the intermediate coordinates, which the rewrite keeps.
      {"tpv",
       {{"CTYPE1", "'RA---TPV'"},
        {"CTYPE2", "'DEC--TPV'"},
        {"CRVAL1", "45"},
        {"CRVAL2", "-30"},
        {"CRPIX1", "8.5"},
        {"CRPIX2", "5"},
        {"CD1_1", "0.01"},
        {"CD1_2", "0.002"},
        {"CD2_1", "-0.001"},
        {"CD2_2", "0.012"},
        {"PV1_1", "1"},
        {"PV1_4", "0.3"},
        {"PV2_1", "1"},
        {"PV2_6", "-0.2"}},
       turn90,
       "",
       "",
       "ok ' '"},
      // SIP follows a shift of the pixels; the lookup tables, in pixels of other HDUs, do not.
      {"shift",
       celestial("'RA---TAN-SIP'", "'DEC--TAN-SIP'",
                 {{"CD1_1", "0.01"},
                  {"CD2_2", "0.01"},
                  {"A_ORDER", "2"},
                  {"A_2_0", "0.001"},
                  {"B_ORDER", "2"},
                  {"B_0_2", "-0.001"},
                  {"CPDIS1", "'LOOKUP'"},
                  {"DP1", "'EXTVER: 1'"},
                  {"D2IMDIS1", "'LOOKUP'"}}),
       shift, "distortion lookup tables (3 cards)", "CPDIS1 DP1 D2IMDIS1", "ok ' '"},
      // A system whose linear card is no number says nothing rather than something wrong.
      {"bad letter",
       celestial("'RA---TAN'", "'DEC--TAN'",
                 {{"CD1_1", "0.01"},
                  {"CD2_2", "0.01"},
                  {"CTYPE1A", "'X'"},
                  {"CTYPE2A", "'Y'"},
                  {"CRVAL1A", "3"},
                  {"CD1_1A", "'abc'"},
                  {"CD2_2A", "2"},
                  {"CUNIT1A", "'mm'"}}),
       flipX, "WCS A (CD1_1A is not a number)", "CTYPE1A CTYPE2A CRVAL1A CD1_1A CD2_2A", "ok ' '"},
      // CDELT and CROTA become CD, a frequency axis's CDELT3 among it.
      {"third axis",
       celestial("'RA---TAN'", "'DEC--TAN'",
                 {{"CDELT1", "-0.01"},
                  {"CDELT2", "0.011"},
                  {"CROTA2", "25"},
                  {"CTYPE3", "'FREQ'"},
                  {"CRVAL3", "1E9"},
                  {"CDELT3", "1E6"},
                  {"CRPIX3", "1"}},
                 {{"WCSAXES", "3"}}),
       scale2, "", "CDELT1 CDELT2 CDELT3 CROTA2", "ok ' '"},
      // The latitude axis first: its CROTA1 turns the pair.
      {"latitude first",
       celestial("'DEC--TAN'", "'RA---TAN'", {{"CDELT1", "0.01"}, {"CDELT2", "-0.012"}, {"CROTA1", "20"}}), skew, "",
       "CROTA1", "ok ' '"},
      // The older PC00i00j form is written in the newer one, CDELT kept.
      {"old pc form",
       celestial("'RA---TAN'", "'DEC--TAN'",
                 {{"CDELT1", "-0.01"},
                  {"CDELT2", "0.01"},
                  {"PC001001", "0.9"},
                  {"PC001002", "0.2"},
                  {"PC002001", "-0.2"},
                  {"PC002002", "0.9"}}),
       flipBoth, "", "PC001001 PC001002 PC002001 PC002002", "ok ' '"},
      // A CD matrix that leaves an axis out gives it a unit scale, which the turn moves into
      // the other column.
      {"cd of one axis", celestial("'RA---TAN'", "'DEC--TAN'", {{"CD1_1", "0.01"}}), turn90, "", "", "ok ' '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = tempDir() + "/wcs_src.fits", out = tempDir() + "/wcs_out.fits";
    EXPECT_EQ(write(c.cards, nullptr, src), "");
    EXPECT_EQ(write(c.cards, &c.map, out), c.leftOut);
    char map[256];
    std::snprintf(map, sizeof map, " %.17g %.17g %.17g %.17g %.17g %.17g ", c.map.xx, c.map.xy, c.map.x0, c.map.yx,
                  c.map.yy, c.map.y0);
    int rc = -1;
    const std::string verdict =
        zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_wcs_peer.py " + src +
                                 " " + out + map + c.absent + " 2>&1",
                             &rc);
    EXPECT_EQ(rc, 0) << verdict;
    EXPECT_EQ(verdict, std::string(c.want) + "\n");
    const std::string verify = zolktest::runCapture("fitsverify -q " + out + " 2>&1", &rc);
    EXPECT_TRUE(verify.rfind("verification OK", 0) == 0 && verify.find("warning") == std::string::npos) << verify;
  }
}

// The map of an unchanged picture rewrites nothing, and the file keeps the source's cards.
TEST(FitsWcs, TheIdentityRewritesNothing) {
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindFits);
  __hdr_CardAppend(&h.cards, "CRPIX1", "3", nullptr);
  __hdr_CardAppend(&h.cards, "A_ORDER", "2", nullptr);
  HdrCardList out{};
  std::string leftOut = "x";
  EXPECT_FALSE(__fits_WcsRemap(&h.cards, PixelMap{}, &out, &leftOut));
  EXPECT_EQ(out.head, nullptr);
  EXPECT_EQ(leftOut, "");
  __hdr_ListFree(&h.cards);
}

// The log says coordinates were rewritten only where the header had a system to rewrite.
TEST(FitsWcs, TheRewriteIsSaidOnlyWhereThereWereCoordinates) {
  const PixelMap flipX{-1.0, 0.0, double(kW), 0.0, 1.0, 0.0};
  const struct {
    Cards cards;
    bool said;
  } cases[] = {
      {{{"OBJECT", "'M31'"}}, false},
      {celestial("'RA---TAN'", "'DEC--TAN'", {{"CDELT1", "-0.001"}, {"CDELT2", "0.001"}}), true},
  };
  for (const auto& c : cases) {
    FitsHeader h;
    __frm_FitsHeaderInit(&h, kKindFits);
    for (const auto& [k, v] : c.cards) __hdr_CardAppend(&h.cards, k, v, nullptr);
    HdrCardList out{};
    std::string leftOut;
    zolktest::LogCapture log;
    EXPECT_TRUE(__fits_WcsRemap(&h.cards, flipX, &out, &leftOut));
    EXPECT_EQ(log.text().find("sky coordinates rewritten") != std::string::npos, c.said) << log.text();
    __hdr_ListFree(&out);
    __hdr_ListFree(&h.cards);
  }
}
