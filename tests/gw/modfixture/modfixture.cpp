// Built several times: MODFIXTURE_NO_INFO and MODFIXTURE_NO_HANDLER leave one export out.
#include "modfixture.h"

namespace {

// The value record of six floats; its fifth entry sits at -5, the lowest the definition check in
// module_test accepts.
gwModuleDefValue gValue{{0.f, 0.f, 0.f, 0.f, -5.f, 1.f}};
// Id 7 of kind 3 ends its chain and carries the value record; the load test reads its kind through
// the first head's next link.
gwModuleDef gChain{7, nullptr, 3, &gValue};
// Head 1 leads to gChain, entry 2 of kind 1 carries the value record, and the id-0 entry ends the
// table.
gwModuleDef gTable0[] = {{1, &gChain, 0, nullptr}, {2, nullptr, 1, &gValue}, {0, nullptr, 0, nullptr}};
// One entry, id 9 of kind 2; the load test finds this id at the start of the kept second table.
gwModuleDef gTable1[] = {{9, nullptr, 2, nullptr}, {0, nullptr, 0, nullptr}};

// Info result 1, the fixture's id, flags and name, result 1 from both handler steps, the two
// tables above, and no throw.
const ModFixtureConfig kDefault{
    1, {1, 1, kModFixtureId, kModFixtureFlags, 2, kModFixtureName}, {1, 1}, {gTable0, gTable1}, 0};
ModFixtureConfig gConfig = kDefault;

}  // namespace

// A null argument restores the default. The struct is copied, but its tables and name stay
// pointers into the caller's storage, so they must outlive the calls.
extern "C" void modfixture_set(const ModFixtureConfig* config) { gConfig = config ? *config : kDefault; }

#ifndef MODFIXTURE_NO_INFO
extern "C" int32_t gwModuleGetInfo(gwModuleDesc* info) {
  if (gConfig.throwAt == 1) throw 1;
  // The caller's starting status is kept here, since the copy below overwrites it.
  const int32_t status = info->status;  // the toolkit starts it at 1
  *info = gConfig.info;
  // A caller that did not start the status at 1 gets -100, whatever the configuration says.
  if (status != 1) info->status = -100;
  return gConfig.infoResult;
}
#endif

#ifndef MODFIXTURE_NO_HANDLER
// Steps 0 and 1 hand out their own table and result; any other step returns -1 and leaves *table
// unwritten.
extern "C" int32_t gwModuleHandler(int32_t step, const gwModuleDef** table) {
  if (step < 0 || step > 1) return -1;
  // throwAt 2 throws in step 0 and 3 in step 1, so the loader's exception path can be reached at
  // each step.
  if (gConfig.throwAt == 2 + step) throw step;
  *table = gConfig.table[step];
  return gConfig.stepResult[step];
}
#endif
