// The libFuzzer side: one program per target file. ZOLK_FUZZ_SEEDS=DIR writes the target's
// seeds into DIR first (scripts/fuzz.sh starts every corpus that way).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zolkfuzz::setUp();
  if (zolkfuzz::targets().size() != 1) std::abort();
  if (const char* dir = std::getenv("ZOLK_FUZZ_SEEDS")) {
    int i = 0;
    for (const std::string& seed : zolkfuzz::targets()[0].seeds()) {
      const std::string path = std::string(dir) + "/seed" + std::to_string(i++);
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
      }
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zolkfuzz::targets()[0].run(data, size);
  return 0;
}
