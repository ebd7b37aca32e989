#include "engine/cause.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Cause, FirstWordsOfAStatement) {
  struct Case {
    const char* text;
    const char* words;
  } cases[] = {
      {"SELECT nme, age FROM people", "SELECT nme, age FROM people"},
      {"SELECT *\r\n  # every field\n\tFROM people", "SELECT * FROM people"},
      {"SEL#x\nECT 1", "SELECT 1"},
      {"DROP TABLE", "DROP TABLE"},
      {"", ""},
      // 40 characters stay whole; beyond that the last whole word is kept.
      {"SELECT name, city FROM people WHERE a=1",
       "SELECT name, city FROM people WHERE a=1"},
      {"UPDATE people SET city = 'Oslo' WHERE id = 2",
       "UPDATE people SET city = 'Oslo' WHERE id ..."},
      {"INSERT INTO averyveryveryveryverylongtablename VALUES (1)", "INSERT INTO ..."},
      {"SELECTSELECTSELECTSELECTSELECTSELECTSELECTSELECT",
       "SELECTSELECTSELECTSELECTSELECTSELECTSELE ..."},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstWords(c.text), c.words) << c.text;
}

// A quoted word is one line whatever it holds: control bytes are shown as
// escapes, 8-bit text and backslashes stay as they are.
TEST(Cause, QuotedShowsControlBytes) {
  struct Case {
    std::string_view name;
    const char* quoted;
  } cases[] = {
      {"nme", "\"nme\""},
      {"", "\"\""},
      {"a\r\nb", "\"a\\r\\nb\""},
      {"\tx\n", "\"\\tx\\n\""},
      {std::string_view("\0\x01\x1B\x1F", 4), "\"\\x00\\x01\\x1B\\x1F\""},
      {"del\x7F", "\"del\\x7F\""},
      {" ~", "\" ~\""},
      {"\x80\xE9t\xE9\xFF", "\"\x80\xE9t\xE9\xFF\""},
      {"C:\\n", "\"C:\\n\""},  // a backslash and an n, not a line break
  };
  for (const auto& c : cases)
    EXPECT_EQ(Quoted(c.name), c.quoted) << ::testing::PrintToString(std::string(c.name));
}

}  // namespace
}  // namespace qv
