// Text tables: keyword lines, the DATA marker, SPLIT patterns and rows of numbers.
#include "fuzz/fuzz_target.h"

namespace {

std::vector<std::string> seeds() {
  return {
      "1 2 3 4\n5 6 7 8\n9 10 11 12\n",
      "SIZEX=4; SIZEY=2\n# data\n1.5 -2e3 .5 +7 / comment\n# skipped\n5 6 7 8\n",
      "SPLIT=S X V2 N X V\n1 100 0.5 1.5 3 2.5\n2 200 2.5\n",
      "; MIN=-1; MAX=10; FRAMES=2\n#DATA\n1e308 -1e-320 0 1\n",
      // Values the reading rules leave unread: a NaN ending a row, a row past the first's width, 2e308.
      "1 2 nan\n4 5 6\n1 2 / nan inf\n1e308 2e308\n",
  };
}

}  // namespace

ZOLK_FUZZ_TARGET(text, seeds) {
  zolkfuzz::readWith("Text", zolkfuzz::scratchFile("in.txt", data, size));
}
