// Writes the seeds of every fuzz target into DIR/<target>/seed<N>: a corpus that needs no
// fuzzing run (scripts/budget.sh runs every reader over it). Usage: write_seeds DIR
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "fuzz/fuzz_target.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0777);
  int written = 0;
  for (const zolkfuzz::Target& t : zolkfuzz::targets()) {
    const std::string sub = dir + "/" + t.name;
    mkdir(sub.c_str(), 0777);
    int i = 0;
    for (const std::string& seed : t.seeds()) {
      const std::string path = sub + "/seed" + std::to_string(i++);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "write_seeds: cannot write %s\n", path.c_str());
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d seeds of %zu targets in %s\n", written, zolkfuzz::targets().size(), dir.c_str());
  return 0;
}
