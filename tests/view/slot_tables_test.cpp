// Every table that wires a library to the ones above it: no empty slot in the table in force or
// in its stand-ins, and a setter that refuses a table with a hole and keeps the one in force.
#include <gtest/gtest.h>

#include <cstring>

#include "app/hooks.h"
#include "graph/services.h"
#include "gw/font.h"
#include "io/cell/cellio.h"
#include "proc/bitmap/range.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "support_log.h"
#include "util/slots.h"
#include "view/drawarea.h"
#include "view/procslots.h"
#include "view/sobj_slots.h"

namespace {

template <typename T>
void checkTable(const char* name, const T& standIns, const T& (*current)(), int (*set)(const T&)) {
  SCOPED_TRACE(name);
  EXPECT_TRUE(slots::allFilled(standIns));
  EXPECT_TRUE(slots::allFilled(current()));
  const T before = current();
  // The slot count assumes T is made only of slots the size of slots::AnyFn, end to end: a 40-byte
  // table of 8-byte slots gives 5 holed tables to refuse.
  constexpr size_t kSlots = sizeof(T) / sizeof(slots::AnyFn);
  zolktest::LogCapture log;
  for (size_t i = 0; i < kSlots; ++i) {
    T holed = standIns;
    // Only the i-th slot's bytes are cleared, so each refusal must come from that one hole.
    std::memset(reinterpret_cast<unsigned char*>(&holed) + i * sizeof(slots::AnyFn), 0, sizeof(slots::AnyFn));
    EXPECT_EQ(set(holed), 0) << "slot " << i;
    // A byte comparison with the copy taken before: a refused table may not change any slot of the
    // one in force.
    EXPECT_EQ(std::memcmp(&current(), &before, sizeof(T)), 0) << "slot " << i;
  }
  const auto lines = log.lines();
  // Exactly one log line per refused table, so a setter that logs twice or not at all fails here.
  ASSERT_EQ(lines.size(), kSlots);
  for (const std::string& l : lines) EXPECT_NE(l.find("(): a slot of the table is empty"), std::string::npos) << l;
  // A full table is taken whole.
  EXPECT_EQ(set(standIns), 1);
  EXPECT_EQ(std::memcmp(&current(), &standIns, sizeof(T)), 0);
  // Puts back the table found on entry so the later checks in the test start from it.
  EXPECT_EQ(set(before), 1);
}

template <typename Part>
void checkPart(const char* name, const Part& standIns, const Part& (*current)()) {
  // Each part is set through an overload of __graphServicesSet; the static_cast picks the one
  // taking this Part.
  checkTable<Part>(name, standIns, current, static_cast<int (*)(const Part&)>(__graphServicesSet));
}

const SobjHost kNoSobjHost{};
const SobjEditHost kNoSobjEditHost{};

}  // namespace

TEST(SlotTables, NoEmptySlotAndEverySetterRefusesAHole) {
  const GraphServices& g = __graphServicesStandIns();
  // The whole graph table first, then each of its parts, read back from the table in force through
  // a lambda.
  checkTable<GraphServices>("graph", g, __graphServices, __graphServicesSet);
  checkPart<GraphIoServices>("graph io", g.io, []() -> const GraphIoServices& { return __graphServices().io; });
  checkPart<GraphDrawServices>("graph draw", g.draw,
                               []() -> const GraphDrawServices& { return __graphServices().draw; });
  checkPart<GraphAreaServices>("graph area", g.area,
                               []() -> const GraphAreaServices& { return __graphServices().area; });
  checkPart<GraphProcServices>("graph proc", g.proc,
                               []() -> const GraphProcServices& { return __graphServices().proc; });
  checkPart<GraphShellServices>("graph shell", g.shell,
                                []() -> const GraphShellServices& { return __graphServices().shell; });
  checkTable("app io", __appIoHooksStandIns(), __appIoHooks, __appIoHooksSet);
  checkTable("app sobj", __appSobjHooksStandIns(), __appSobjHooks, __appSobjHooksSet);
  checkTable("view sobj", __drawSobjStandIns(), __drawSobj, __drawSobjOpsSet);
  checkTable("view proc", __drawProcOpsStandIns(), __drawProcOps, __drawProcOpsSet);
  checkTable("view area", __drawAreaOpsStandIns(), __drawAreaOps, __drawAreaOpsSet);
  checkTable("io cell proc", IOCellProcHooksStandIns(), IOCellProcHooksGet, IOCellProcHooksSet);
  checkTable("range input", __range_input_hooks_stand_ins(), __range_input_hooks, __range_input_hooks_set);
  checkTable("sobj host", kNoSobjHost, __sobj_host, __sobj_host_set);
  checkTable("sobj edit host", kNoSobjEditHost, __sobj_edit_host, __sobj_edit_host_set);
  checkTable("font window", gwFontWindowOpsStandIns(), gwFontWindowOpsGet, gwFontWindowOpsSet);
}
