// The fuzz targets in the unit tier: each runs its seeds and a fixed number of mutations of
// them (deterministic, so a failure here repeats). Longer runs: scripts/fuzz.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

// Mutations in the manner of libFuzzer's: bytes flipped or set to edge values, pieces
// erased, copied or cut off, and two seeds spliced.
std::string mutate(const std::vector<std::string>& seeds, std::mt19937& rng) {
  auto pick = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
  std::string s = seeds[pick(seeds.size())];
  const int steps = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 7) {
      case 0:
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1: {
        static const char kEdges[] = {0, 1, '\x7f', '\x80', '\xff', ' ', '9', '\n'};
        if (!s.empty()) s[pick(s.size())] = kEdges[rng() % sizeof kEdges];
        break;
      }
      case 2:
        if (!s.empty()) {
          const size_t at = pick(s.size());
          s.erase(at, 1 + pick(16));
        }
        break;
      case 3:
        if (!s.empty()) {
          const size_t from = pick(s.size()), n = 1 + pick(32);
          s.insert(pick(s.size() + 1), s.substr(from, n));
        }
        break;
      case 4:
        s.resize(pick(s.size() + 1));
        break;
      case 5: {
        const std::string& other = seeds[pick(seeds.size())];
        s = s.substr(0, pick(s.size() + 1)) + other.substr(pick(other.size() + 1));
        break;
      }
      default: {
        // A 32-bit field set to a size at an edge.
        static const uint32_t kSizes[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x4000, 16384};
        if (s.size() >= 4) {
          const size_t at = pick(s.size() - 3);
          const uint32_t v = kSizes[rng() % std::size(kSizes)];
          for (int b = 0; b < 4; ++b) s[at + static_cast<size_t>(b)] = static_cast<char>(v >> (8 * b));
        }
        break;
      }
    }
  }
  return s;
}

}  // namespace

TEST(Fuzz, EveryTargetSurvivesItsCorpus) {
  zolkfuzz::setUp();
  ASSERT_FALSE(zolkfuzz::targets().empty());
  for (const zolkfuzz::Target& t : zolkfuzz::targets()) {
    SCOPED_TRACE(t.name);
    const std::vector<std::string> seeds = t.seeds();
    ASSERT_FALSE(seeds.empty());
    for (const std::string& s : seeds) t.run(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    static const uint8_t kNothing = 0;
    t.run(&kNothing, 0);
    std::mt19937 rng(20261212);
    for (int i = 0; i < t.unitMutations; ++i) {
      const std::string m = mutate(seeds, rng);
      t.run(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
}
