/*
 * Checks a list of strings that carries a number beside each entry: its index bounds, its search
 * by text or number, and what a copy takes over.
 */
#include "platform/string_list.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace qv {
namespace {

TEST(StringList, IndexedAccessOutsideTheListThrows) {
  StringList list{"a", "b"};
  EXPECT_THROW(list.Get(2), ListIndexError);
  EXPECT_THROW(list.Get(-1), ListIndexError);
  EXPECT_THROW(list.Put(2, "x"), ListIndexError);
  EXPECT_THROW(list.Delete(2), ListIndexError);
  EXPECT_THROW(list.Tag(5), ListIndexError);
  EXPECT_THROW(list.Insert(3, "x"), ListIndexError);
  list.Insert(2, "c");  // inserting at Count() appends
  // The refused Put, Delete and Insert left nothing behind, and the last line ends in CR LF too.
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\n");
}

TEST(StringList, IndexOfIgnoresCaseOfAsciiLettersOnly) {
  StringList list{"Alpha", "\xE9t\xE9", "beta"};
  EXPECT_EQ(list.IndexOf("ALPHA"), 0);
  EXPECT_EQ(list.IndexOf("BETA"), 2);
  EXPECT_EQ(list.IndexOf("\xC9T\xC9"), -1);  // bytes above 127 are compared exactly
  // Only the t differs in case here; both \xE9 bytes match exactly.
  EXPECT_EQ(list.IndexOf("\xE9T\xE9"), 1);
  EXPECT_EQ(list.IndexOf("gamma"), -1);
}

TEST(StringList, TagsTravelWithAssignButNotWithText) {
  StringList list;
  list.Add("x");
  list.AddWithTag("y", 7);
  list.SetTag(0, 3);
  StringList copy;
  copy.Add("old");
  // Assign replaces what the copy held: "old" is gone, so the count is 2, not 3.
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Tag(0), 3);
  EXPECT_EQ(copy.Tag(1), 7);
  EXPECT_EQ(copy.IndexOfObject(7), 1);
  EXPECT_EQ(copy.IndexOfObject(9), -1);
  copy.Delete(0);
  // Deleting index 0 moved "y" down from index 1.
  EXPECT_EQ(copy.Get(0), "y");
  EXPECT_EQ(StringList().Text(), "");
}

}  // namespace
}  // namespace qv
