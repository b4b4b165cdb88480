/*
 * Runs the zprobe tool once per case through the shell, with stderr discarded, and compares its
 * whole stdout and its exit code. The cases cover ellipse regions, polygon fills under two fill
 * modes, and clipping of lines, rectangles and boxes. Malformed arguments are expected to exit
 * with 2, and their output is not checked.
 */
#include <gtest/gtest.h>

#include "support_run.h"

#include <string>

namespace {

// zprobe's region, polyfill and clip commands: each line and its exact output (none: only the
// exit code counts).
TEST(GeometryProbe, Commands) {
  // Two 4 x 4 squares that share the square from 2,2 to 4,4. Both polyfill cases reuse them, so
  // the fill mode is the only thing that differs.
  const std::string squares = "0,0 4,0 4,4 0,4 / 2,2 6,2 6,6 2,6";  // overlapping
  struct Case {
    std::string args;
    const char* out;
    int rc;
  };
  const Case cases[] = {
      {"region ellipse 0 0 10 10 10 10",
       "count=7\nshape=12\nextents=0,0,10,10\n"
       "rect=3,0,7,1\nrect=2,1,8,2\nrect=1,2,9,3\nrect=0,3,10,7\nrect=1,7,9,8\nrect=2,8,8,9\nrect=3,9,7,10\n",
       0},
      {"region ellipse 4 4 0 0 1 4", "count=1\nshape=2\nextents=0,0,4,4\nrect=0,0,4,4\n", 0},
      {"region ellipse 0 0 10", nullptr, 2},
      {"polyfill winding 1,0 9,3 3,8",
       "count=7\nshape=8\nextents=2,1,9,8\n"
       "rect=2,1,4,2\nrect=2,2,7,3\nrect=2,3,9,4\nrect=2,4,8,5\nrect=3,5,7,6\nrect=3,6,6,7\nrect=3,7,5,8\n",
       0},
      // Two overlapping squares: a hole under even-odd, none under the winding rule.
      {"polyfill 1 " + squares,
       "count=7\nshape=8\nextents=0,0,6,6\n"
       "rect=0,0,4,2\nrect=0,2,2,3\nrect=4,2,6,3\nrect=0,3,2,4\nrect=4,3,6,4\nrect=2,4,6,5\nrect=2,5,6,6\n",
       0},
      {"polyfill 2 " + squares,
       "count=4\nshape=8\nextents=0,0,6,6\nrect=0,0,4,2\nrect=0,2,6,4\nrect=2,4,6,5\nrect=2,5,6,6\n", 0},
      {"polyfill 2 -0.5,-0.5 0.5,0.5", "count=1\nshape=2\nextents=-1,-1,0,0\nrect=-1,-1,0,0\n", 0},
      {"polyfill 2 1:2", nullptr, 2},
      {"clip line -2.3 5 20.5 5 10 10", "result=1\np0=0.7,5\np1=9.5,5\n", 0},
      {"clip line -3 -3 12 12 10 10", "result=1\np0=0,0\np1=9,9\n", 0},
      {"clip rect -5 -5 3 3 10 10", "result=1\nrect=0,0,3,3\n", 0},
      {"clip rect -5 0 0 3 10 10", "result=0\nrect=-5,0,0,3\n", 0},
      {"clip box 0 0 10 10 5 5 10 10", "result=1\nbox=5,5,5,5\n", 0},
      {"clip wedge 1 2", nullptr, 2},
  };
  for (const Case& c : cases) {
    // rc starts at -1, a value no case expects, so a run that never reports an exit code fails the
    // check below.
    int rc = -1;
    const std::string out = zolktest::runCapture(std::string(ZOLK_ZPROBE) + " " + c.args + " 2>/dev/null", &rc);
    // A null expected output means only the exit code is compared.
    if (c.out) {
      EXPECT_EQ(out, c.out) << c.args;
    }
    EXPECT_EQ(rc, c.rc) << c.args;
  }
}

}  // namespace
