// CsvRowCount: the rows of a quote-free CSV text, counted in pieces cut
// anywhere, are the rows the import's reader cuts: each CR LF, lone CR
// and lone LF ends one, and bytes after the last end are one more.
#include "app/cli/csv_row_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qv::app {
namespace {

// The rows as the reader cuts them, one row end at a time.
int64_t RowsCut(const std::string& text) {
  int64_t rows = 0;
  for (size_t at = 0; at < text.size(); ++rows) {
    while (at < text.size() && text[at] != '\r' && text[at] != '\n') ++at;
    if (at < text.size() && text[at++] == '\r' && at < text.size() && text[at] == '\n')
      ++at;
  }
  return rows;
}

std::optional<int64_t> Counted(const std::string& text, size_t piece) {
  CsvRowCount count;
  for (size_t at = 0; at < text.size(); at += piece)
    count.Add(text.data() + at, std::min(piece, text.size() - at));
  return count.Rows();
}

TEST(CsvRowCount, RowsAreThoseTheReaderCuts) {
  const struct {
    std::string text;
    int64_t rows;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {"a,b\n1,2\n", 2},
      {"a,b\r\n1,2\r\n3,4", 3},
      {"a\r1\r2\r", 3},
      {"a\n\n\r\n\r\r", 5},  // blank lines are rows, which the import refuses
      {"\xEF\xBB\xBFname\r\nAnn\r\n", 2},
  };
  for (const auto& c : cases) {
    for (const size_t piece : {1, 2, 3, 7, 8, 9, 64}) {
      SCOPED_TRACE(testing::PrintToString(c.text) + " in pieces of " +
                   std::to_string(piece));
      EXPECT_EQ(Counted(c.text, piece), c.rows);
      EXPECT_EQ(RowsCut(c.text), c.rows);
    }
  }
  // Texts of row ends and a few other bytes, every cut of them.
  std::mt19937 random(7);
  const char bytes[] = {'\r', '\n', 'x', ','};
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = bytes[random() % 4];
    const size_t piece = 1 + random() % 20;
    SCOPED_TRACE(testing::PrintToString(text) + " in pieces of " + std::to_string(piece));
    ASSERT_EQ(Counted(text, piece), RowsCut(text));
  }
}

TEST(CsvRowCount, ATextWithAQuoteIsNotCounted) {
  for (const std::string text : {"\"", "a,b\r\n\"1\r\n2\",3\r\n", "a\nb\nc\"\n"})
    EXPECT_EQ(Counted(text, 3), std::nullopt) << text;
}

}  // namespace
}  // namespace qv::app
