// tSqlParser turns a script into tokens and cuts them into statements at
// ";" tokens. Its passes fix the whole surface syntax of the dialect:
// blanks, quotes, operator characters, "#" comments, keyword upper-casing
// and the merged "ORDER BY" token. JoinCommaLists and StripParens reshape
// one statement's tokens for the executors that read lists by position.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/char_set.h"
#include "platform/string_list.h"

namespace qv {

// Every text that is a piece of this string counts as a keyword.
inline constexpr const char* kKeywordList =
    "ADD,ALTER,AS,ASC,BY,COLUMN,COMMIT,CONNECT,CREATE,DELETE,DESC,DROP,FROM,GROUP,"
    "HAVING,INSERT,INTO,LIKE,ORDER,ROLLBACK,SELECT,SET,TABLE,UPDATE,VALUES,WHERE";

// Where a piece of a script lies: bytes [begin, end) of the text as given.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

class tSqlParser : public StringList {
 public:
  tSqlParser() = default;

  // Runs every pass: the items become the script's tokens and Statements
  // its statements.
  void Parse(const std::string& script);
  // The token list of statement i, or nullptr when there is none.
  const StringList* Statement(int i) const;
  int StatementCount() const { return static_cast<int>(Statements.size()); }
  // Where the text of statement i lies in the script given to Parse: from
  // the first byte of its first token to the last byte of its last token,
  // comments and line ends between them included. An empty statement has
  // an empty span just after the ";" before it (at 0 for the first). An
  // empty span when there is no statement i.
  TextSpan StatementSpan(int i) const;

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
  // One per statement, filled by Parse (see StatementSpan).
  std::vector<TextSpan> StatementSpans;

 private:
  // Where an item lies in Source while Parse runs. An item JoinQuoted made
  // of several tokens is not one stretch of Source: its `parts` (an index
  // into parts_) tell where each of its tokens came from.
  struct ItemOrigin {
    std::size_t begin = 0;
    std::size_t end = 0;
    int parts = -1;
  };
  // A token inside a joined item: its offset in the item, its place in Source.
  using Part = std::pair<std::size_t, std::size_t>;

  // SplitTokens followed by SplitDelimiters, when JoinQuoted would change
  // nothing between them. Returns false, with the items untouched, when it
  // would.
  bool SplitTokensAndDelimiters();
  // Where byte `offset` of item `origin` lies in Source.
  std::size_t SourceOffset(const ItemOrigin& origin, std::size_t offset) const;
  // Where a token beginning (ending) at `source_offset` in Source lies in
  // the script: a comment taken out right there lies before the token's
  // first byte and after its last.
  std::size_t ScriptBegin(std::size_t source_offset) const;
  std::size_t ScriptEnd(std::size_t source_offset) const;

  bool tracking_ = false;  // Parse is running: passes keep origins_ in step
  // The spans of the statements, when SplitTokensAndDelimiters found them
  // as it went instead of keeping origins_.
  std::vector<TextSpan> spans_;
  std::vector<ItemOrigin> origins_;
  std::vector<std::vector<Part>> parts_;
  // Each place in Source where StripComments took a comment out, with the
  // number of bytes taken out up to and including it.
  std::vector<Part> comments_;
};

// The defaults Parse gives to empty sets.
CharSet DefaultBlanks();
CharSet DefaultDelimiters();

}  // namespace qv
