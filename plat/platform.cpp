/*
 * Starts and stops the platform layer. init picks the SDL or null operation table, runs that
 * table's init, and only on success records the back-end and marks the layer started. shutdown
 * first removes windows, timers, cursors, input and the loop, then calls the table's own shutdown.
 * detail::ops dereferences gOps, so it is meant for use while started. A failed start leaves its
 * reason in gFailure for startFailure.
 */
#include "plat/platform.h"

#include "plat/backend.h"
#include "plat/background.h"
#include "plat/font.h"
#include "util/log.h"

namespace plat {
namespace {

const BackendOps* gOps = nullptr;
Backend gBackend = kBackendNull;
bool gStarted = false;
StartFailure gFailure;

}  // namespace

namespace detail {
const BackendOps& ops() { return *gOps; }
bool started() { return gStarted; }
void startFailed(StartFailureKind kind, const std::string& display, const std::string& detail) {
  gFailure = StartFailure{kind, display, detail};
}
// Swaps in another table and returns the old one; returns nullptr and changes nothing when the
// layer is not started or the replacement is null.
const BackendOps* opsReplace(const BackendOps* replacement) {
  if (!replacement || !gStarted) return nullptr;
  const BackendOps* old = gOps;
  gOps = replacement;
  return old;
}
}  // namespace detail

int init(Backend backend) {
  // A second init succeeds only for the back-end already running: init(kBackendSdl) while null
  // runs returns 0 and changes nothing.
  if (gStarted) return backend == gBackend ? 1 : 0;
  const BackendOps* ops = backend == kBackendSdl ? sdlBackend() : nullBackend();
  gFailure = StartFailure{};
  // fontconfig reads its configuration while the display and GL start.
  if (backend == kBackendSdl) fontWarmUp();
  detail::loopStart();
  detail::inputReset();
  gOps = ops;
  if (!ops->init()) {
    detail::loopStop();
    gOps = nullptr;
    __clibLog("platform: the %s back-end did not start", ops->name);
    // The back-end may already have recorded a precise reason through detail::startFailed; only a
    // failure left unexplained becomes kStartOtherFailure.
    if (gFailure.kind == kStartNoFailure) gFailure.kind = kStartOtherFailure;
    return 0;
  }
  gBackend = backend;
  gStarted = true;
  return 1;
}

void shutdown() {
  // The driver's load and the fonts' warm-up end before what they use goes.
  backgroundJoin();
  if (!gStarted) return;
  detail::destroyAll();
  detail::timersReset();
  detail::cursorsReset();
  detail::inputReset();
  detail::loopStop();
  gOps->shutdown();
  gStarted = false;
  gOps = nullptr;
}

bool isInitialized() { return gStarted; }
const StartFailure& startFailure() { return gFailure; }
Backend backend() { return gBackend; }
const char* videoDriver() { return gStarted ? gOps->driver() : ""; }
bool isHeadless() { return gStarted ? gOps->headless() : true; }

}  // namespace plat
