/*
 * Finds the table name by token position alone. Positions count the tokens left after
 * ReshapeForRun, so a SELECT or INSERT must go through it before TableNamePosition is asked.
 */
#include "engine/table_position.h"

#include "engine/sql_parser.h"

namespace qv {

// The comparison is by exact case, so "select" is not reshaped.
bool ReshapedStatement(std::string_view word) {
  return word == "SELECT" || word == "INSERT";
}

void ReshapeForRun(tSqlParser& tokens) {
  if (tokens.Empty() || !ReshapedStatement(tokens.Get(0))) return;
  tokens.JoinCommaLists();
  tokens.StripParens();
}

int TableNamePosition(const StringList& tokens) {
  if (tokens.Empty()) return -1;
  const std::string& word = tokens.Get(0);
  if (word == "SELECT") {
    // Without FROM the search yields -1 and the token after it is token 0.
    for (int i = 0; i < tokens.Count(); ++i)
      if (tokens.Get(i) == "FROM") return i + 1;
    return 0;
  }
  if (word == "UPDATE") return 1;
  if (word == "DROP" || word == "INSERT" || word == "DELETE" || word == "CREATE")
    return 2;
  return -1;
}

}  // namespace qv
