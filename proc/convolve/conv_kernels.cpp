// The named 3x3 kernels, in stepping order across their groups.
#include "proc/convolve/convolver.h"

namespace {
// The f64 values nearest to the decimals of a normalised 3x3 Gaussian.
constexpr double kGauss[9] = {0.0927229, 0.119059,  0.0927229, 0.119059, 0.152874,
                              0.119059,  0.0927229, 0.119059,  0.0927229};
// Integer kernels in row order; where the table gives scale 0, __convolver_kernel_apply divides by
// their sum, so Blur+ (sum 5) becomes 0.2 in every non-zero place.
constexpr int32_t kBlurPlus[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
constexpr int32_t kBlur2Plus[9] = {0, 1, 0, 1, 2, 1, 0, 1, 0};
constexpr int32_t kBlur2B[9] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
constexpr int32_t kBlur3Plus[9] = {0, 1, 0, 1, 3, 1, 0, 1, 0};
constexpr int32_t kBlur3B[9] = {1, 1, 1, 1, 3, 1, 1, 1, 1};
constexpr int32_t kBlur3C[9] = {1, 2, 1, 2, 3, 2, 1, 2, 1};
constexpr int32_t kBlur4C[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
// These sum to 1 (5 − 4, 9 − 8), so flat areas keep their value; ContrastB and ContrastC sum to 5,
// and their table scale of 0.2 brings them back to 1.
constexpr int32_t kContrast5Plus[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
constexpr int32_t kContrast5Minus[9] = {-1, 0, -1, 0, 5, 0, -1, 0, -1};
constexpr int32_t kContrast[9] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
constexpr int32_t kContrastB[9] = {1, -1, 1, -1, 5, -1, 1, -1, 1};
constexpr int32_t kContrastC[9] = {-1, 1, -1, 1, 5, 1, -1, 1, -1};
// The Edge, Embos and Embos+/- kernels sum to 0, so a flat area gives 0; their scales are given in
// the table because a zero sum leaves the sum rule with a factor of 1.
constexpr int32_t kEdgeHash[9] = {1, -1, 1, -1, 0, -1, 1, -1, 1};
constexpr int32_t kEdgeMinus[9] = {1, 0, 1, 0, -4, 0, 1, 0, 1};
constexpr int32_t kEdge8[9] = {1, 1, 1, 1, -8, 1, 1, 1, 1};
constexpr int32_t kEmbos[9] = {-1, 1, -1, 1, 0, 1, -1, 1, -1};
constexpr int32_t kEmbosPlus[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
constexpr int32_t kEmbosMinus[9] = {-1, 0, -1, 0, 4, 0, -1, 0, -1};
constexpr int32_t kEmbosOil3[9] = {-1, 0, -1, 0, 3, 0, -1, 0, -1};
constexpr int32_t kEmbosOil2[9] = {-1, 0, -1, 0, 2, 0, -1, 0, -1};
}  // namespace

// Entries are sliced into groups by the counts in kGroupDefs (9, 5, 8), so any change of order or
// length must keep those counts and the static_assert in step. "Blur" has no coefficients and so
// runs the mean function; "gauss" has real coefficients with scale 1, copied unscaled.
constexpr ConvKernel kConvKernels[] = {
    // "Smooth [Mean]"
    {"gauss", nullptr, kGauss, 0, 1.0, 1, 0},
    {"Blur+", kBlurPlus, nullptr, 0, 0.0, 1, 0},
    {"Blur", nullptr, nullptr, 0, 0.0, 1, 0},
    {"Blur2+", kBlur2Plus, nullptr, 0, 0.0, 1, 0},
    {"Blur2B", kBlur2B, nullptr, 0, 0.0, 1, 0},
    {"Blur3+", kBlur3Plus, nullptr, 0, 0.0, 1, 0},
    {"Blur3B", kBlur3B, nullptr, 0, 0.0, 1, 0},
    {"Blur3C", kBlur3C, nullptr, 0, 0.0, 1, 0},
    {"Blur4C", kBlur4C, nullptr, 0, 0.0, 1, 0},
    // "Contrast"
    {"Contrast5+", kContrast5Plus, nullptr, 0, 1.0, 1, 0},
    {"Contrast5-", kContrast5Minus, nullptr, 0, 1.0, 1, 0},
    {"Contrast", kContrast, nullptr, 0, 1.0, 1, 0},
    {"ContrastB", kContrastB, nullptr, 0, 0.2, 1, 0},
    {"ContrastC", kContrastC, nullptr, 0, 0.2, 1, 0},
    // "Edge"
    {"Edge#", kEdgeHash, nullptr, 0, 1.0, 1, 0},
    {"Edge-", kEdgeMinus, nullptr, 0, 5.0, 1, 0},
    {"Edge8", kEdge8, nullptr, 0, 2.0, 1, 0},
    {"Embos", kEmbos, nullptr, 0, 1.0, 1, 0},
    {"Embos+", kEmbosPlus, nullptr, 0, 1.0, 1, 0},
    {"Embos-", kEmbosMinus, nullptr, 0, 0.2, 1, 0},
    {"Embos oil 3/-", kEmbosOil3, nullptr, 0, 1.0, 1, 0},
    {"Embos oil 2/-", kEmbosOil2, nullptr, 0, 1.0, 1, 0},
};
// Counts 22 entries, the same total the static_assert on kGroupDefs demands.
constexpr int kConvKernelCount = sizeof(kConvKernels) / sizeof(kConvKernels[0]);
