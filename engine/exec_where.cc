// The WHERE condition of SELECT, DELETE and UPDATE: taken out of the
// statement's tokens at the table's header line, then tested per record.
#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/sql_parser.h"
#include "engine/str_grid.h"
#include "platform/text.h"

namespace qv {

namespace {

// The words of the tokenizer's keyword list that do not end a condition:
// LIKE is the pattern operator inside one, and BY only ever follows ORDER,
// with which the tokenizer merges it.
constexpr std::string_view kInsideCondition[] = {"BY", "LIKE"};

constexpr bool InsideCondition(std::string_view word) {
  for (std::string_view inside : kInsideCondition)
    if (word == inside) return true;
  return false;
}

// Calls `take` with each word of the keyword list that ends a condition.
template <typename Take>
constexpr void ForEachStop(Take take) {
  const std::string_view list = kKeywordList;
  for (std::size_t begin = 0; begin <= list.size();) {
    std::size_t end = list.find(',', begin);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view word = list.substr(begin, end - begin);
    if (!InsideCondition(word)) take(word);
    begin = end + 1;
  }
}

constexpr std::size_t StopsLength() {
  std::size_t length = 0;
  ForEachStop([&length](std::string_view word) { length += word.size() + 1; });
  return length - 1;  // no comma after the last word
}

// The stop list: the keyword list without those words, commas and all.
constexpr std::array<char, StopsLength()> MakeStops() {
  std::array<char, StopsLength()> stops{};
  std::size_t at = 0;
  ForEachStop([&stops, &at](std::string_view word) {
    if (at > 0) stops[at++] = ',';
    for (char c : word) stops[at++] = c;
  });
  return stops;
}

constexpr std::array<char, StopsLength()> kStopsText = MakeStops();

// A token that is a piece of this text (commas included, letter case
// significant) ends the condition. So besides the whole keywords, pieces
// such as "OR", "IN", "DATE", "A" and "," end it too; "LIKE" does not, nor
// the merged "ORDER BY" (no blank in the text), nor anything in quotes.
constexpr std::string_view kConditionStops(kStopsText.data(), kStopsText.size());

// An empty token holds no piece of the text; the tokenizer never makes one.
bool EndsCondition(std::string_view token) {
  return !token.empty() && Contains(kConditionStops, token);
}

}  // namespace

std::unique_ptr<tEval> TStrGrid::BuildCondition() const {
  const int where = Parser.IndexOf("WHERE");
  if (where < 0) return nullptr;

  auto condition = std::make_unique<tEval>();
  for (int i = where + 1; i < Parser.Count(); ++i) {
    const std::string& token = Parser.Get(i);
    if (EndsCondition(token)) break;
    condition->Condition.Add(token);
  }
  condition->FieldNames = &FieldNames;
  condition->FieldTypes = &FieldTypes;
  condition->Table = TableFile;
  condition->ResolveField();
  return condition;
}

void TStrGrid::UseCondition() const {
  const int where = Parser.IndexOf("WHERE");
  if (where < 0) return;
  Parser.Use(where);
  // The test reads the field, the operator and the value; a longer
  // condition's further words are passed over.
  for (int i = where + 1; i < Parser.Count() && i <= where + 3; ++i) {
    if (EndsCondition(Parser.Get(i))) break;
    Parser.Use(i);
  }
}

bool TStrGrid::RecordMatches(const StringList& values) {
  if (!Where) return true;
  // The record is only borrowed for this one test: the pointer is cleared
  // again however the test ends, so the condition never holds a record
  // that is gone.
  struct Release {
    tEval& eval;
    ~Release() { eval.RecordValues = nullptr; }
  } release{*Where};
  Where->RecordValues = &values;
  return Where->Matches();
}

bool TStrGrid::RecordMatches(const std::vector<std::string_view>& values) {
  return !Where || Where->Matches(values);
}

}  // namespace qv
