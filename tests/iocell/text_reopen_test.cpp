// A picture saved as Text opens again with the same size and every value in its place: pictures
// astropy wrote (text_reopen_peer.py beside this file) with undefined pixels (BLANK, NaN, a NaN
// with its sign bit set) and both infinities, one of them as the very first value, floats that
// 8 digits would not bring back, doubles at the ends of their range, a picture one pixel wide
// and scaled integers. numpy reads the saved words against the source's values; the program
// opens the file again and shows nothing on the status line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "io/cell/cellio.h"
#include "io/cell/save.h"
#include "io/registry.h"
#include "io/request.h"
#include "support_iocell.h"

using namespace iocelltest;

namespace {

constexpr const char* kPeer = "text_reopen_peer.py";

class TextReopen : public RoadTest {};

}  // namespace

TEST_F(TextReopen, ASaveOpensAgainWithItsSizeAndEveryValue) {
  const int text = saveEntry("Text");
  ASSERT_GT(text, 0);
  std::string made;
  ASSERT_EQ(peer("make " + tempDir(), kPeer, &made), 0) << made;
  std::istringstream lines(made);
  std::string name;
  int32_t width = 0, height = 0;
  int pictures = 0;
  while (lines >> name >> width >> height) {
    SCOPED_TRACE(name);
    ++pictures;
    const std::string src = tempDir() + "/" + name + ".fits", values = tempDir() + "/" + name + ".f64";
    const std::string out = tempDir() + "/" + name + ".txt";
    Stream* s = openOne(src);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(__output_SetSource(s, kSourceInput, 0), kSourceInput);
    ASSERT_NE(__output_Prepare(s), 0);
    ASSERT_EQ(__output_SetTarget(s, out.c_str(), static_cast<uint32_t>(text)), 1);
    std::string words;
    EXPECT_EQ(peer("words " + out + " " + values, kPeer, &words), 0) << words;
    EXPECT_EQ(words, "same\n");

    Stream* again = nullptr;
    std::vector<std::string> shown;
    {
      const StatusShown status;
      again = openOne(out);
      shown = status.texts();
    }
    ASSERT_NE(again, nullptr);
    CellIO* c = __cell_io(again->input);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->in.desc.core.sizeX, width);
    EXPECT_EQ(c->in.desc.core.sizeY, height);
    EXPECT_EQ(differs(inputValues(c), readDoubles(values)), "");
    EXPECT_EQ(shown, std::vector<std::string>{});
  }
  EXPECT_EQ(pictures, 6);
}
