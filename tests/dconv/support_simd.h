// Runs a test once per vector level (dconv/simd.h): every path of the kernels on the same data.
// A level the machine lacks is skipped, and the level in use is restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dconv/simd.h"

namespace zolktest {

class SimdLevels : public ::testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    saved_ = __simdLevel();
    if (__simdLevelSet(GetParam()) != GetParam()) GTEST_SKIP() << "the processor lacks " << __simdLevelName(GetParam());
  }
  void TearDown() override { __simdLevelSet(saved_); }

 private:
  SimdLevel saved_ = SimdLevel::Sse2;
};

inline std::string simdLevelParamName(const ::testing::TestParamInfo<SimdLevel>& info) {
  return __simdLevelName(info.param);
}

}  // namespace zolktest

// Instantiates a suite of TEST_P(Suite, ...) for every level.
#define ZOLK_SIMD_LEVEL_SUITE(Suite)                                                                          \
  INSTANTIATE_TEST_SUITE_P(Level, Suite, ::testing::Values(SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512), \
                           zolktest::simdLevelParamName)
