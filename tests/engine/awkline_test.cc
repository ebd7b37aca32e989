/*
 * Splits sample lines with tAwkline, by commas and by blanks, and compares the pieces Items reads
 * back.
 */
#include "engine/awkline.h"

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"

namespace qv {
namespace {

// A comma ends a field, so "," gives one empty field and an empty line none; quotes do not shield
// a comma.
TEST(Awkline, CommaListsKeepEmptyFieldsButNoTrailingOne) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,b,", {"a", "b"}},
      {",a", {"", "a"}},
      {",", {""}},
      {",,", {"", ""}},
      {"a, b", {"a", " b"}},
      {"'x,y',z", {"'x", "y'", "z"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::Items(tAwkline(c.line, kCommaSet)), c.fields) << c.line;
}

TEST(Awkline, BlankSeparatorKeepsTabsInsideFields) {
  // Blanks in a row are not merged: the two here leave an empty field between them.
  tAwkline pieces("<table  a\tb", kBlankSet);
  EXPECT_EQ(testing::Items(pieces), (std::vector<std::string>{"<table", "", "a\tb"}));
  EXPECT_TRUE(pieces.IsSeparator(' '));
  EXPECT_FALSE(pieces.IsSeparator('\t'));
}

}  // namespace
}  // namespace qv
