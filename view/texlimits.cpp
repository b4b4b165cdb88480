/*
 * Caches the two texture limits in file state. __drawTexLimitsSet stores them, with values below 1
 * becoming kTexLimitDefault. The first __drawTexLimits call given a window probes the driver and
 * stores the answer the same way.
 */
#include "view/texlimits.h"

#include "gw/glsetup.h"

namespace {
DrawTexLimits gLimits;
bool gSet = false;

int32_t orDefault(int32_t v) { return v >= 1 ? v : kTexLimitDefault; }
}  // namespace

void __drawTexLimitsSet(int32_t rgb16, int32_t rgb8) {
  gLimits.rgb16 = orDefault(rgb16);
  gLimits.rgb8 = orDefault(rgb8);
  gSet = true;
}

void __drawTexLimitsReset() {
  gLimits = DrawTexLimits{};
  gSet = false;
}

DrawTexLimits __drawTexLimits(gwWindow* window) {
  if (!gSet && window) {
    gwTextureLimits probe{};
    __gwTexture2DTypeProxySize(window, &probe);
    __drawTexLimitsSet(probe.rgb16, probe.rgb8);
  }
  // Without a window nothing is cached, so a later call that has one still probes.
  if (!gSet) return DrawTexLimits{kTexLimitDefault, kTexLimitDefault};
  return gLimits;
}
