// The WHERE condition of SELECT, DELETE and UPDATE: taken out of the
// statement's tokens at the table's header line, then tested per record.
#include <memory>
#include <string_view>

#include "engine/str_grid.h"
#include "platform/text.h"

namespace qv {

namespace {

// A token that is a piece of this text (commas included, letter case
// significant) ends the condition. So besides the whole keywords, pieces
// such as "OR", "IN", "DATE", "A" and "," end it too; "LIKE" does not, nor
// the merged "ORDER BY" (no blank in the text), nor anything in quotes.
constexpr std::string_view kConditionStops =
    "ADD,ALTER,AS,ASC,COLUMN,COMMIT,CONNECT,CREATE,DELETE,DESC,DROP,FROM,GROUP,"
    "HAVING,INSERT,INTO,ORDER,ROLLBACK,SELECT,SET,TABLE,UPDATE,VALUES,WHERE";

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
  condition->ResolveField();
  return condition;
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

}  // namespace qv
