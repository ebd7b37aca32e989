// tSqlParser turns a script into tokens and cuts them into statements at
// ";" tokens. Its passes fix the whole surface syntax of the dialect:
// blanks, quotes, operator characters, "#" comments, keyword upper-casing
// and the merged "ORDER BY" token. JoinCommaLists and StripParens reshape
// one statement's tokens for the executors that read lists by position.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/char_set.h"
#include "platform/string_list.h"

namespace qv {

// Every text that is a piece of this string counts as a keyword.
inline constexpr const char* kKeywordList =
    "ADD,ALTER,AS,ASC,BY,COLUMN,COMMIT,CONNECT,CREATE,DELETE,DESC,DROP,FROM,GROUP,"
    "HAVING,INSERT,INTO,LIKE,ORDER,ROLLBACK,SELECT,SET,TABLE,UPDATE,VALUES,WHERE";

class tSqlParser : public StringList {
 public:
  tSqlParser() = default;

  // Runs every pass: the items become the script's tokens and Statements
  // its statements.
  void Parse(const std::string& script);
  // The token list of statement i, or nullptr when there is none.
  const StringList* Statement(int i) const;
  int StatementCount() const { return static_cast<int>(Statements.size()); }

  // Reshaping of one statement's tokens (the items), used for SELECT and INSERT.
  void JoinCommaLists();
  void StripParens();

  // The passes of Parse, in their order.
  void StripComments();
  void SplitTokens();
  void JoinQuoted();
  // Cuts every token at each of its delimiter characters. Returns true when
  // anything was cut; a second call then finds nothing more to cut.
  bool SplitDelimiters();
  void UpperKeywords();
  void MergeOrderBy();
  void SplitStatements();

  CharSet Blanks;
  CharSet Delimiters;
  std::string Source;
  std::vector<std::unique_ptr<StringList>> Statements;
};

// The defaults Parse gives to empty sets.
CharSet DefaultBlanks();
CharSet DefaultDelimiters();

}  // namespace qv
