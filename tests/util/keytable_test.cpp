// KEY=value tables: keys matched without regard to case, the value after the equals sign.
#include "util/keytable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int gKeyCalls = 0;
std::string gKeyValue;
// Records the value it receives and how often it runs. Its return of 5 is what __KeyTableCall
// passes back on a match.
int keyHandler(const char* value, KeyCursor*) {
  ++gKeyCalls;
  gKeyValue = value ? value : "(null)";
  return 5;
}

TEST(KeyTable, KeysAreMatchedIgnoringCaseWithAnEqualsSign) {
  KeyTableEntry table[] = {{"SIZEX", 0, keyHandler, 0}, {"bitpix", 0, keyHandler, 0}, {nullptr, 0, nullptr, 0}};
  // Init fills each entry's len with the length of its key; the entry with a null key ends the
  // table.
  ASSERT_EQ(__KeyTableInit(table), 1);
  EXPECT_EQ(table[0].len, 5);
  EXPECT_EQ(table[1].len, 6);
  struct Case {
    const char* text;
    int keyLen;
    int result;
    const char* value;
  };
  // keyLen is the length of the key in the text. A space before the equals sign is accepted, but
  // no equals sign at all gives 0 without a call. An unknown key, or a length matching no entry,
  // gives -1, and an empty value reaches the handler as null.
  const Case cases[] = {
      {"sizex = 12", 5, 5, "12"}, {"BITPIX=-32", 6, 5, "-32"}, {"SIZEX 12", 5, 0, nullptr},
      {"SIZEZ=1", 5, -1, nullptr}, {"sizex=", 5, 5, "(null)"}, {"size=1", 4, -1, nullptr},
  };
  for (const Case& c : cases) {
    gKeyCalls = 0;
    KeyCursor cur{c.text, c.keyLen};
    EXPECT_EQ(__KeyTableCall(table, &cur), c.result) << c.text;
    if (c.value) {
      EXPECT_EQ(gKeyValue, c.value) << c.text;
    } else {
      EXPECT_EQ(gKeyCalls, 0) << c.text;
    }
  }
  KeyTableEntry empty[] = {{nullptr, 0, nullptr, 0}};
  KeyCursor cur{"a=1", 1};
  EXPECT_EQ(__KeyTableCall(empty, &cur), -1);
  KeyTableEntry bad[] = {{"A", 0, keyHandler, 0}, {"", 0, keyHandler, 0}, {nullptr, 0, nullptr, 0}};
  // An empty key makes Init fail and reset the length it had already filled for "A".
  EXPECT_EQ(__KeyTableInit(bad), 0);
  EXPECT_EQ(bad[0].len, 0);  // a later call tries again
}

}  // namespace
