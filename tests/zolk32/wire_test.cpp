// The program's start-up wiring, run without a window: afterwards no table a library reaches
// the one above it through still holds a stand-in that logs a missing service, and every
// setter keeps to the rule (a table with an empty slot is refused, the one in force stays).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/board/board_gui.h"
#include "app/cmd.h"
#include "app/hooks.h"
#include "graph/graph_env.h"
#include "graph/services.h"
#include "gw/font.h"
#include "gw/window.h"
#include "io/cell/cellio.h"
#include "io/request.h"
#include "plat/gl.h"
#include "proc/bitmap/range.h"
#include "proc/rgba_mask.h"
#include "sobj/draw/draw.h"
#include "sobj/draw/selbox_draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "support_log.h"
#include "util/slots.h"
#include "view/drawarea.h"
#include "view/procslots.h"
#include "view/sobj_slots.h"
#include "zolk32/wire.h"

namespace {

struct TableRow {
  const char* name;
  std::function<std::vector<size_t>()> loggingLeft;  // slots still holding a logging stand-in
  std::function<bool()> refusesAHole;                // a hole in the first slot: refused, nothing changed
  // Slots still holding the stand-in they started with, quiet ones too (none known: empty).
  std::function<std::vector<size_t>()> standInsLeft;
};

template <typename T>
std::vector<size_t> sameSlots(const T& table, const T& standIns) {
  slots::AnyFn now[sizeof(T) / sizeof(slots::AnyFn)], before[sizeof(T) / sizeof(slots::AnyFn)];
  std::memcpy(now, &table, sizeof(T));
  std::memcpy(before, &standIns, sizeof(T));
  std::vector<size_t> same;
  for (size_t i = 0; i < std::size(now); ++i)
    if (now[i] == before[i]) same.push_back(i);
  return same;
}

template <typename T>
TableRow row(const char* name, const T& (*current)(), int (*set)(const T&), const T& (*standIns)() = nullptr) {
  return {name, [current] { return slots::loggingLeft(current()); },
          [current, set] {
            const T before = current();
            T holed = before;
            std::memset(static_cast<void*>(&holed), 0, sizeof(slots::AnyFn));
            return set(holed) == 0 && std::memcmp(&current(), &before, sizeof(T)) == 0;
          },
          [current, standIns] { return standIns ? sameSlots(current(), standIns()) : std::vector<size_t>{}; }};
}

template <typename Part>
TableRow part(const char* name, Part GraphServices::*member) {
  static Part GraphServices::*const kMember = member;
  return row<Part>(
      name, []() -> const Part& { return __graphServices().*kMember; },
      static_cast<int (*)(const Part&)>(__graphServicesSet),
      []() -> const Part& { return __graphServicesStandIns().*kMember; });
}

std::vector<TableRow> tables() {
  return {
      part("graph io", &GraphServices::io),
      part("graph draw", &GraphServices::draw),
      part("graph area", &GraphServices::area),
      part("graph proc", &GraphServices::proc),
      part("graph shell", &GraphServices::shell),
      row("app io", __appIoHooks, __appIoHooksSet, __appIoHooksStandIns),
      row("app sobj", __appSobjHooks, __appSobjHooksSet, __appSobjHooksStandIns),
      row("view sobj", __drawSobj, __drawSobjOpsSet, __drawSobjStandIns),
      row("view proc", __drawProcOps, __drawProcOpsSet, __drawProcOpsStandIns),
      row("view area", __drawAreaOps, __drawAreaOpsSet, __drawAreaOpsStandIns),
      row("io cell proc", IOCellProcHooksGet, IOCellProcHooksSet, IOCellProcHooksStandIns),
      row("range input", __range_input_hooks, __rangeInputHooksSet, __rangeInputHooksStandIns),
      row("sobj host", __sobj_host, __sobjHostSet, __sobjHostStandIns),
      row("sobj edit host", __sobj_edit_host, __sobjEditHostSet, __sobjEditHostStandIns),
      row("graph host", __graphHost, __graphHostSet, __graphHostStandIns),
      row("font window", gwFontWindowOpsGet, gwFontWindowOpsSet, gwFontWindowOpsStandIns),
  };
}

// What the program runs before its first window: the subsystems' wiring, then the shell's own.
void wireAsTheProgramDoes() {
  ZolkWireServices();
  GUIBoardServicesInstall();
  gwWindowFontOpsInstall();
}

}  // namespace

TEST(Wiring, NoTableKeepsALoggingStandIn) {
  wireAsTheProgramDoes();
  for (const TableRow& t : tables()) EXPECT_EQ(t.loggingLeft(), std::vector<size_t>{}) << t.name;
  // Hooks whose stand-in is a quiet refusal: the wiring replaces them all the same.
  EXPECT_NE(__cell_input_AttachHook().attach, __cell_input_AttachHookStandIn().attach);
  EXPECT_NE(__cell_input_StatusHook(), __cell_input_StatusStandIn());
}

constexpr size_t slotAt(size_t offset) { return offset / sizeof(slots::AnyFn); }

// A table whose stand-ins all answer quietly would pass the test above while left unwired. The
// objects' host keeps one quiet answer on purpose, a layer's origin: here a layer has none of its
// own (where the picture lies is in the draw frame's image offset, how its pixels are placed in
// the layer's objectsView, which the objects follow), so the stand-in's "none" is the answer. It
// is listed, so that any other one left fails.
TEST(Wiring, EveryTableIsReplacedQuietStandInsToo) {
  wireAsTheProgramDoes();
  const std::map<std::string, std::vector<size_t>> kept = {
      {"sobj host", {slotAt(offsetof(SobjHost, layerOrigin))}},
  };
  for (const TableRow& t : tables()) {
    const auto it = kept.find(t.name);
    EXPECT_EQ(t.standInsLeft(), it == kept.end() ? std::vector<size_t>{} : it->second) << t.name;
  }
}

TEST(Wiring, EverySetterRefusesAHoleAndKeepsTheTableInForce) {
  wireAsTheProgramDoes();
  zolktest::LogCapture log;
  const std::vector<TableRow> all = tables();
  for (const TableRow& t : all) EXPECT_TRUE(t.refusesAHole()) << t.name;
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), all.size());
  for (const std::string& l : lines) EXPECT_NE(l.find("(): a slot of the table is empty"), std::string::npos) << l;
}

TEST(Wiring, EverySingleHookRefusesNone) {
  wireAsTheProgramDoes();
  const struct {
    const char* setter;
    std::function<int()> setNone;
  } hooks[] = {
      {"__cell_input_AttachHookSet", [] { return __cell_input_AttachHookSet({nullptr, nullptr}); }},
      {"__cell_input_StatusHookSet", [] { return __cell_input_StatusHookSet(nullptr); }},
      {"__procTexture16HookSet", [] { return __procTexture16HookSet(nullptr); }},
      {"__CmdTraceSet", [] { return __CmdTraceSet(nullptr); }},
      {"__sobjDrawFrameSet", [] { return __sobjDrawFrameSet(nullptr); }},
      {"__sobjSelboxOriginSet", [] { return __sobjSelboxOriginSet(nullptr); }},
      {"__clibPlatformMessageBoxSet", [] { return __clibPlatformMessageBoxSet(nullptr); }},
      {"glPresentHookSet", [] { return plat::glPresentHookSet(nullptr); }},
  };
  const IOAttachHook attach = __cell_input_AttachHook();
  const IOStatusFn status = __cell_input_StatusHook();
  zolktest::LogCapture log;
  std::vector<std::string> want;
  for (const auto& h : hooks) {
    EXPECT_EQ(h.setNone(), 0) << h.setter;
    want.push_back(std::string("***") + h.setter + "(): a slot of the table is empty");
  }
  EXPECT_EQ(log.lines(), want);
  // The hooks in force stay.
  EXPECT_EQ(__cell_input_AttachHook().attach, attach.attach);
  EXPECT_EQ(__cell_input_StatusHook(), status);
}
