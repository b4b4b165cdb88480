// Text tables: keyword lines, the DATA marker, SPLIT patterns and rows of numbers.
#include "fuzz/fuzz_target.h"

namespace {

std::vector<std::string> seeds() {
  std::string wide;  // past the values a row may hold
  for (int i = 0; i < 1030; ++i) wide += std::to_string(i) + ' ';
  return {
      wide + "\n1 2\n",
      "1 2 3 4\n5 6 7 8\n9 10 11 12\n",
      "SIZEX=4; SIZEY=2\n# data\n1.5 -2e3 .5 +7 / comment\n# skipped\n5 6 7 8\n",
      "SPLIT=S X V2 N X V\n1 100 0.5 1.5 3 2.5\n2 200 2.5\n",
      "; MIN=-1; MAX=10; FRAMES=2\n#DATA\n1e308 -1e-320 0 1\n",
      // Values the reading rules leave unread: a NaN ending a row, a row past the first's width, 2e308.
      "1 2 nan\n4 5 6\n1 2 / nan inf\n1e308 2e308\n",
      // Refused with the value named, a first line of number words passed over as a header line.
      "1e308 2e308\n", "nan inf\n", "-Infinity 3\n# data\n1 2\n",
      // Patterns: a row not read, a row past the first's width, a row giving no value ends the table.
      "SPLIT=V2\n1 2\n3 nan\n5 6\n", "SPLIT=S1 V3\n10 1 2\n20 3 4 5\n30 6 7\n", "SPLIT=S2 V1\n1 2 3\n7\n8 9 10\n",
      "SPLIT=V2 X1\n1 2 3\n4 5\n",
  };
}

}  // namespace

ZOLK_FUZZ_TARGET(text, seeds) {
  zolkfuzz::readWith("Text", zolkfuzz::scratchFile("in.txt", data, size));
}
