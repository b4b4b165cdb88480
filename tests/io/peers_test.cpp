// The readers against their peers: astropy for FITS, Pillow (fixtures by ImageMagick and
// Pillow) for BMP, djpeg for JPEG. Each kind's fixtures are made in one run of its script.
// Nothing here runs the probe, so the headless build runs these too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "io/formats/readers.h"
#include "support_io.h"

using namespace iotest;

namespace {

std::string fixtures(const char* kind) {
  const std::string dir = tempDir() + "/" + kind;
  std::string cmd;
  if (std::strcmp(kind, "jpeg") == 0)
    cmd = std::string("sh ") + ZOLK_SOURCE_DIR + "/tests/fixtures/make_jpeg.sh " + dir + " " + ZOLK_PYTHON;
  else
    cmd = std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/fixtures/make_" + kind + ".py " + dir;
  EXPECT_EQ(run(cmd + " >/dev/null"), 0) << cmd;
  return dir;
}

// Equal values, NaN equal to NaN.
void expectSame(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  size_t bad = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (!(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))) {
      if (!bad) ADD_FAILURE() << what << " [" << i << "] " << got[i] << " != " << want[i];
      ++bad;
    }
  EXPECT_EQ(bad, 0u) << what;
}

// PNM samples as doubles: gray as they are, colour summed per pixel.
std::vector<double> pnmValues(const std::string& path, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxv;
  in >> magic >> *w >> *h >> maxv;
  in.get();
  const int comps = magic == "P6" ? 3 : 1;
  std::vector<unsigned char> px(static_cast<size_t>(*w * *h * comps));
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  std::vector<double> v(static_cast<size_t>(*w * *h));
  for (size_t i = 0; i < v.size(); ++i) {
    double s = 0;
    for (int c = 0; c < comps; ++c) s += px[i * comps + c];
    v[i] = s;
  }
  return v;
}

}  // namespace

TEST(Peers, FitsMatchesAstropy) {
  const std::string dir = fixtures("fits");
  std::ifstream m(dir + "/manifest.txt");
  std::string file, ref, type;
  int hdu = 0, count = 0;
  long long loc = 0;
  while (m >> file >> hdu >> loc >> ref >> type) {
    Opened o;
    open(dir + "/" + file, o);
    ASSERT_GT(static_cast<int>(o.sets.size()), hdu) << file;
    const IODataSet& s = o.sets[static_cast<size_t>(hdu)];
    EXPECT_EQ(s.desc.core.dataOffset, loc) << file << " hdu " << hdu;
    EXPECT_EQ(s.desc.core.type, std::stoul(type, nullptr, 16)) << file;
    EXPECT_EQ(s.desc.core.frames, 1) << file;
    expectSame(values(s), readF64(dir + "/" + ref), file + " hdu " + std::to_string(hdu));
    ++count;
  }
  EXPECT_EQ(count, 21);
}

TEST(Peers, BmpMatchesPillow) {
  const std::string dir = fixtures("bmp");
  std::ifstream m(dir + "/manifest.txt");
  std::string file, ref;
  int w, h, count = 0;
  while (m >> file >> w >> h >> ref) {
    Opened o;
    open(dir + "/" + file, o);
    ASSERT_EQ(o.sets.size(), 1u) << file << " result " << o.result;
    EXPECT_EQ(o.sets[0].desc.core.sizeX, w) << file;
    EXPECT_EQ(o.sets[0].desc.core.sizeY, h) << file;
    // The kept header's common fields say what the bitmap says (the information page shows
    // its sizes and element type from them).
    const FrmHeader* hdr = o.sets[0].header;
    ASSERT_NE(hdr, nullptr) << file;
    EXPECT_EQ(hdr->sizeX, w) << file;
    EXPECT_EQ(hdr->sizeY, h) << file;
    EXPECT_NE(hdr->type & 0x400000u, 0u) << file;
    EXPECT_TRUE(hdr->bits == 1 || hdr->bits == 4 || hdr->bits == 8 || hdr->bits == 16 || hdr->bits == 24 ||
                hdr->bits == 32)
        << file << " " << hdr->bits;
    EXPECT_TRUE(hdr->channels == 3 || hdr->channels == 4) << file;
    expectSame(values(o.sets[0]), readF64(dir + "/" + ref), file);
    ++count;
  }
  EXPECT_EQ(count, 13);
}

TEST(Peers, JpegMatchesDjpegFloat) {
  const std::string dir = fixtures("jpeg");
  for (const char* f : {"color", "prog", "gray"}) {
    Opened o;
    open(dir + "/" + f + ".jpg", o);
    ASSERT_EQ(o.sets.size(), 1u) << f;
    int w, h;
    const auto want = pnmValues(dir + "/" + f + ".pnm", &w, &h);
    EXPECT_EQ(o.sets[0].desc.core.sizeX, w);
    EXPECT_EQ(o.sets[0].desc.core.sizeY, h);
    EXPECT_EQ(o.sets[0].desc.core.type, std::strcmp(f, "gray") == 0 ? 0x403000u : 0x440000u) << f;
    const FrmHeader* hdr = o.sets[0].header;
    ASSERT_NE(hdr, nullptr) << f;
    EXPECT_EQ(hdr->sizeX, w) << f;
    EXPECT_EQ(hdr->sizeY, h) << f;
    EXPECT_EQ(hdr->type, 0x402000u) << f;
    EXPECT_EQ(hdr->bits, 8) << f;
    EXPECT_EQ(hdr->channels, std::strcmp(f, "gray") == 0 ? 1 : 3) << f;
    // The info texts name the compression and the colour space the file was coded in.
    char info[32] = "";
    __frm_InfoJpeg(o.sets[0].header, 1, info, sizeof info);
    EXPECT_STREQ(info, "Jpeg");
    info[0] = 0;
    __frm_InfoJpeg(o.sets[0].header, 4, info, sizeof info);
    EXPECT_STREQ(info, std::strcmp(f, "gray") == 0 ? "Gray" : "YCbCr (YUV)") << f;
    char small[4] = "";
    __frm_InfoJpeg(o.sets[0].header, 4, small, sizeof small);
    EXPECT_STREQ(small, "") << f;
    expectSame(values(o.sets[0]), want, f);
  }
  // Cut inside the scan: the rows the library gives; cut in the tables: a clean refusal.
  Opened cut, head;
  open(dir + "/trunc.jpg", cut, "JPEG");
  ASSERT_EQ(cut.sets.size(), 1u);
  EXPECT_EQ(cut.sets[0].desc.core.sizeY, 37);
  open(dir + "/trunc_head.jpg", head, "JPEG");
  EXPECT_EQ(head.result, -4);
  EXPECT_TRUE(head.sets.empty());
}
