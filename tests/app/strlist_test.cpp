/*
 * Checks that __ListDataStringAdd appends records holding their own copy of the text with both
 * numbers, refuses a null text with a logged message, and that ListBeginFree with
 * ListDataStringFree empties the list.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/strlist.h"
#include "support_log.h"

namespace {

TEST(StrList, AddsCopiesInOrderAndFrees) {
  zolktest::LogCapture log;
  ListHT list{};
  char text[] = "/data/a.fits";
  StrListItem* a = __ListDataStringAdd(&list, text, 19, 7);
  ASSERT_NE(a, nullptr);
  text[0] = 'X';  // the record owns a copy
  EXPECT_STREQ(a->text, "/data/a.fits");
  EXPECT_EQ(a->flags, 19u);
  EXPECT_EQ(a->extra, 7u);
  // An empty text still makes a record; only a null one is refused.
  StrListItem* b = __ListDataStringAdd(&list, "", 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(list.first->data, a);
  EXPECT_EQ(list.last->data, b);
  // A missing text makes nothing and says so.
  EXPECT_EQ(__ListDataStringAdd(&list, nullptr, 1, 1), nullptr);
  EXPECT_EQ(list.last->data, b);
  EXPECT_EQ(log.text(), "__ListDataStringAdd(): Can't alloc memory\n");
  ListBeginFree(&list, ListDataStringFree);
  EXPECT_EQ(list.first, nullptr);
  ListDataStringFree(nullptr);
}

}  // namespace
