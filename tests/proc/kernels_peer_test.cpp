// Peer comparisons of the processing kernels: the system interpreter generates the inputs
// with numpy (NaN, infinities and 1e300 among them), drives zprobe, and compares with
// scipy.ndimage and with a small independent model of the value range, transfer functions
// and palettes (the scripts beside this file). One interpreter run per test keeps CTest fast.
#include <gtest/gtest.h>

#include <string>

#include "support_run.h"
#include "support_tmpdir.h"

namespace {

// Runs the script with zprobe and a scratch folder as arguments; returns its exit status
// and leaves its output in `out`.
int runPeer(const char* script, std::string& out) {
  zolktest::TempDir dir;
  const std::string cmd = std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/proc/" + script + " " +
                          ZOLK_ZPROBE + " " + dir.path() + " 2>&1";
  int rc = -1;
  out += zolktest::runCapture(cmd, &rc);
  return rc;
}

}  // namespace

// Interior samples against scipy.ndimage.map_coordinates (orders 0, 1, 3, no prefilter)
// within 1e-12; x2 nearest against np.repeat, right angles against np.rot90, flips in every
// mode against np.fliplr / np.flipud.
TEST(KernelsPeer, ResampleMatchesScipyAndNumpy) {
  std::string out;
  EXPECT_EQ(runPeer("kernels_peer_resample.py", out), 0) << out;
}

// Every named kernel: prepared coefficients against the table, interior against
// scipy.ndimage.correlate exactly, border samples equal to the source.
TEST(KernelsPeer, ConvolveMatchesScipyCorrelate) {
  std::string out;
  EXPECT_EQ(runPeer("kernels_peer_convolve.py", out), 0) << out;
}

// Transfer functions (row values) and the twelve palettes in their 16-bit, 8-bit and
// levels forms against an independent model, over ordinary and non-finite values.
TEST(KernelsPeer, BitmapMatchesModel) {
  std::string out;
  EXPECT_EQ(runPeer("kernels_peer_bitmap.py", out), 0) << out;
}
