// The quick look at record blocks gives what its rules say, byte by byte,
// wherever the byte that matters lies: the search goes many bytes at a
// time, so the rules are checked here on random bytes of every length,
// made of the few characters the rules look at.
#include "engine/plain_body.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace qv {
namespace {

bool StartsUpper(std::string_view bytes, size_t at, std::string_view text) {
  if (at + text.size() > bytes.size()) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    char c = bytes[at + k];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != text[k]) return false;
  }
  return true;
}

// The rules of plain_body.h, one byte at a time.
PlainBody Model(std::string_view bytes, bool whole) {
  constexpr std::string_view kEnd = "\t</record>\r\n";
  const size_t last = whole ? bytes.size() : (bytes.size() > 8 ? bytes.size() - 8 : 0);
  size_t at = last;
  bool closing = false, found = false;
  for (size_t i = 0; i < last && !found; ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      at = i;
      found = true;
    } else if (bytes[i] == '<' && StartsUpper(bytes, i + 1, "TABLE")) {
      at = i;
      found = true;
    } else if (bytes[i] == '<' && StartsUpper(bytes, i + 1, "/TABLE")) {
      at = i;
      found = true;
      closing = i == 0 ||
                (i >= kEnd.size() && bytes.substr(i - kEnd.size(), kEnd.size()) == kEnd);
    }
  }
  PlainBody body;
  if (closing) {
    body.verdict = PlainBody::kClosing;
    body.length = at;
    return body;
  }
  // Up to the end of the last record end line that ends at or before `at`.
  body.length = 0;
  for (size_t end = at; end >= kEnd.size(); --end)
    if (bytes.substr(end - kEnd.size(), kEnd.size()) == kEnd) {
      body.length = end;
      break;
    }
  body.verdict = !found && !whole ? PlainBody::kMore : PlainBody::kStop;
  return body;
}

TEST(PlainBodyTest, FindsWhatItsRulesFindAtEveryPlace) {
  std::mt19937 random(23);
  const std::string pieces[] = {"\t</record>\r\n",
                                "<table",
                                "</TaBle>",
                                "<field>",
                                "</t",
                                "\r\n",
                                "\n",
                                "\r",
                                "<",
                                "a",
                                "t",
                                "x",
                                "/"};
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const size_t target = random() % 200;
    while (bytes.size() < target) {
      // Mostly plain text, so that the byte that matters lies anywhere.
      if (random() % 4)
        bytes += std::string(random() % 40, 'a' + char(random() % 3));
      else
        bytes += pieces[random() % std::size(pieces)];
    }
    for (bool whole : {false, true}) {
      const PlainBody got = ScanPlainBody(bytes, whole);
      const PlainBody want = Model(bytes, whole);
      ASSERT_EQ(got.verdict, want.verdict) << testing::PrintToString(bytes) << whole;
      ASSERT_EQ(got.length, want.length) << testing::PrintToString(bytes) << whole;
    }
  }
}

}  // namespace
}  // namespace qv
