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

}  // namespace
}  // namespace qv
