// Fuzz targets: each fuzz_<name>.cpp holds one function that takes any bytes, and the seeds
// it starts from. The same targets run under libFuzzer (scripts/fuzz.sh) and, for a short
// deterministic pass, in the unit tests (corpus_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolkfuzz {

using TargetFn = void (*)(const uint8_t* data, size_t size);
using SeedsFn = std::vector<std::string> (*)();

// The mutations of its seeds that a target gets in the unit tests; targets whose every input
// costs much ask for fewer.
constexpr int kUnitMutations = 4000;

struct Target {
  const char* name;
  TargetFn run;
  SeedsFn seeds;
  int unitMutations = kUnitMutations;
};

bool registerTarget(const Target& target);
const std::vector<Target>& targets();

// Once per process: no log file, the formats registered, a private scratch folder.
void setUp();
// Writes bytes to a file of that name in the scratch folder; returns its path.
std::string scratchFile(const std::string& name, const void* data, size_t size);
// Removes a file of that name from the scratch folder, when there is one.
void scratchRemove(const std::string& name);

// Pictures declaring more pixels or rows than these are not decoded by the fuzz targets: the
// readers take a few million pixels from any file (the refusals beyond are unit-tested), and a
// decoder writes (and a bottom-up BMP flips) its picture a row at a time as doubles; under the
// sanitizers, large or tall pictures on every execution would bring a run down to a hundred
// executions a second and say nothing new.
constexpr uint64_t kPixelsMax = uint64_t{1} << 14;
constexpr uint64_t kRowsMax = uint64_t{1} << 10;

// The bytes as a C string in a buffer of exactly their size and its NUL, so that a read past
// the end is the sanitizer's to see. A NUL among them ends the string early.
std::unique_ptr<char[]> cString(const uint8_t* data, size_t size);

// The first block of a data set is read while it holds at most this many bytes: a header may
// describe far more than the file holds, and the reader is what is under test, not the block
// reader's memory.
constexpr uint64_t kReadBlockMax = uint64_t{1} << 16;

// Opens path with the named format and walks what it attached: the descriptor, the cards,
// the information texts and the first and last frames' values (when a block holds at most
// blockMax bytes).
// Aborts when a reader left an open file behind. Returns the values that the reader decoded
// into temporary files of its own.
uint64_t readWith(const char* format, const std::string& path, uint64_t blockMax = kReadBlockMax);

}  // namespace zolkfuzz

#define ZOLK_FUZZ_CONCAT2(a, b) a##b
#define ZOLK_FUZZ_CONCAT(a, b) ZOLK_FUZZ_CONCAT2(a, b)
// Defines the target's function body: ZOLK_FUZZ_TARGET(bmp, bmpSeeds) { ... data, size ... }
#define ZOLK_FUZZ_TARGET(name, seedsFn) ZOLK_FUZZ_TARGET_MUTATIONS(name, seedsFn, ::zolkfuzz::kUnitMutations)
// The same, with the number of mutations it gets in the unit tests.
#define ZOLK_FUZZ_TARGET_MUTATIONS(name, seedsFn, mutations)                                          \
  static void ZOLK_FUZZ_CONCAT(zolkFuzz_, name)(const uint8_t* data, size_t size);                  \
  [[maybe_unused]] static const bool ZOLK_FUZZ_CONCAT(zolkFuzzReg_, name) =                          \
      ::zolkfuzz::registerTarget({#name, ZOLK_FUZZ_CONCAT(zolkFuzz_, name), seedsFn, mutations});    \
  static void ZOLK_FUZZ_CONCAT(zolkFuzz_, name)(const uint8_t* data, size_t size)
