#include "util/slots.h"

#include <gtest/gtest.h>

#include "support_log.h"

namespace {

// A nested part, so that allFilled and loggingLeft are seen walking into sub-structures.
struct Inner {
  int (*count)(int n);
};

// A table with a nested part, as the graph's services are made.
struct Table {
  void (*tell)(const char* text);
  Inner inner;
  double* (*pair)();
};

// Slots are numbered in declaration order through the nesting, as loggingLeft reports them: tell
// 0, inner.count 1, pair 2.
constexpr Table kStandIns = {
    .tell = slots::quiet<&Table::tell>,
    .inner = {.count = slots::missing<"countThings", &Inner::count>},
    .pair = slots::missing<"pairOf", &Table::pair>,
};

int gTold = 0;
void tell(const char*) { ++gTold; }
int twice(int n) { return 2 * n; }
double gPair[2] = {1, 2};
double* pair() { return gPair; }

}  // namespace

TEST(SlotTable, AWholeTableIsTakenAndOneWithAHoleIsRefused) {
  zolktest::LogCapture log;
  slots::Table<Table> table{kStandIns, "tableSet"};
  EXPECT_TRUE(slots::allFilled(table()));
  // set answers 1, and the new functions are the ones called from then on.
  EXPECT_EQ(table.set({.tell = tell, .inner = {.count = twice}, .pair = pair}), 1);
  EXPECT_EQ(table().inner.count(4), 8);

  // A hole anywhere, nested parts included: refused, logged, the table in force kept.
  const Table holes[] = {
      {.tell = nullptr, .inner = {.count = twice}, .pair = pair},
      {.tell = tell, .inner = {.count = nullptr}, .pair = pair},
      {.tell = tell, .inner = {.count = twice}, .pair = nullptr},
  };
  for (const Table& t : holes) {
    EXPECT_FALSE(slots::allFilled(t));
    EXPECT_EQ(table.set(t), 0);
    EXPECT_EQ(table().tell, tell);
    EXPECT_EQ(table().inner.count, twice);
    EXPECT_EQ(table().pair, pair);
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_EQ(l, "***tableSet(): a slot of the table is empty");

  // standIns() gives back the table it was made with; it has no null slot, so it is taken.
  EXPECT_EQ(table.set(table.standIns()), 1);
  EXPECT_EQ(table().inner.count, kStandIns.inner.count);
}

TEST(SlotTable, StandInsAnswerNothingAndTheMissingOnesSaySo) {
  zolktest::LogCapture log;
  kStandIns.tell("x");  // quiet
  EXPECT_EQ(kStandIns.inner.count(3), 0);
  EXPECT_EQ(kStandIns.pair(), nullptr);
  EXPECT_EQ(kStandIns.pair(), nullptr);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"***countThings(): service not available", "***pairOf(): service not available",
                                      "***pairOf(): service not available"}));
}

TEST(SlotTable, ATableTellsWhichSlotsStillLogAMissingService) {
  const struct {
    const char* what;
    Table table;
    std::vector<size_t> left;
  } cases[] = {
      {"stand-ins: the quiet one is not counted", kStandIns, {1, 2}},
      {"served", {.tell = tell, .inner = {.count = twice}, .pair = pair}, {}},
      {"half served", {.tell = tell, .inner = {.count = twice}, .pair = kStandIns.pair}, {2}},
  };
  for (const auto& c : cases) EXPECT_EQ(slots::loggingLeft(c.table), c.left) << c.what;

  // A slot of its own: null is refused and logged, the function in force kept.
  zolktest::LogCapture log;
  slots::Slot<int (*)(int)> one{slots::missing<"countThings", &Inner::count>, "countSet"};
  EXPECT_TRUE(slots::logs(one()));
  EXPECT_EQ(one.set(nullptr), 0);
  EXPECT_EQ(one.set(twice), 1);
  EXPECT_EQ(one.set(nullptr), 0);
  EXPECT_EQ(one(), twice);
  EXPECT_FALSE(slots::logs(one()));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"***countSet(): a slot of the table is empty",
                                                   "***countSet(): a slot of the table is empty"}));
}
