// tSqlParser turns a script into tokens and cuts them into statements at
// ";" tokens. Its passes fix the whole surface syntax of the dialect:
// blanks, quotes, operator characters, "#" comments, keyword upper-casing
// and the merged "ORDER BY" token. JoinCommaLists and StripParens reshape
// one statement's tokens for the executors that read lists by position.
//
// The token rules are written out in four places, each for its own use;
// a change to the rules is a change to all four:
//
// - The passes, StripComments to SplitStatements (below): the rules one
//   at a time, as the dialect states them.
// - The walk, CutInOneGo and the private members after it
//   (sql_parser.cc): every pass after StripComments in one go over the
//   text, straight into the tokens. Parse takes it unless a quote
//   character is in Blanks or in Delimiters.
// - ClassifySql (engine/sql_classify.cc): the editor's colours, its own
//   walk by the same rules up to UpperKeywords, on the default sets.
// - The fuzz model (fuzz/tokenizer_model.cc): every pass the slow,
//   literal way, on the default sets spelt out anew.
//
// The parser and the classifier share kKeywordList, DefaultBlanks and
// DefaultDelimiters; the model shares the keyword list only. What holds
// them equal:
//
// - tokenizer_fuzz (fuzz/tokenizer_fuzz.cc): Parse against the model, and
//   JoinCommaLists and StripParens against theirs, on every input.
// - SqlParserParse.PassesOneByOneGiveTheWalksTokens: the passes against
//   the walk (tests/engine/sql_parser_test.cc).
// - SqlParserSplitDelimiters.*: SplitDelimiters against its definition,
//   one cut per token and pass, repeated (same file).
// - SqlParserParse.AQuoteThatIsADelimiterTakesThePassesOneByOne: Parse
//   taking the passes (same file).
// - SqlClassifyTest.FindsTheTokenizersTokensOnRandomScripts: ClassifySql
//   against Parse (tests/engine/sql_classify_test.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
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

// The script's tokens are kept once, compactly: most of them are stretches
// of Source, and a token is where its text lies (see TokenRef). The items
// of the list are not the script's tokens but one statement's, the tokens
// JoinCommaLists and StripParens reshape: a statement grid's parser gets
// them with CopyStatement (or Assign) and never runs Parse.
class tSqlParser : public StringList {
 public:
  tSqlParser() = default;

  // Runs every pass: the script's tokens become TokenCount() / Token(i)
  // and its statements StatementCount() / CopyStatement(i). The items are
  // emptied.
  void Parse(const std::string& script);
  int TokenCount() const { return static_cast<int>(tokens_.size()); }
  // Token i of the script; valid until the next Parse.
  std::string_view Token(int i) const;

  int StatementCount() const {
    return tokens_.empty() ? 0 : static_cast<int>(ends_.size()) + 1;
  }
  // Replaces the items of `list` with the tokens of statement i.
  void CopyStatement(int i, StringList& list) const;
  int StatementTokenCount(int i) const;
  // Token k of statement i; valid until the next Parse.
  std::string_view StatementToken(int i, int k) const;
  // The token list of statement i, or nullptr when there is none. Made on
  // the first call for i and kept until the next Parse; CopyStatement
  // makes none.
  const StringList* Statement(int i) const;
  // Where the text of statement i lies in the script given to Parse: from
  // the first byte of its first token to the last byte of its last token,
  // comments and line ends between them included. An empty statement has
  // an empty span just after the ";" before it (at 0 for the first). An
  // empty span when there is no statement i.
  TextSpan StatementSpan(int i) const;

  // Where in the script a quote opens that the script never closes (the
  // rest of the script then lies inside it), or npos.
  std::size_t OpenQuote() const { return open_quote_; }

  // Reshaping of one statement's tokens (the items), used for SELECT and INSERT.
  void JoinCommaLists();
  void StripParens();

  // What the steps of a statement used of its items, so that the words it
  // passed over can be named. Marks are made once the items are reshaped
  // (reshaping forgets them) and change no item.
  void Use(int item) const {
    if (item < 0 || item >= Count()) return;
    if (used_.size() != size_t(Count())) used_.assign(size_t(Count()), 0);
    used_[size_t(item)] = 1;
  }
  void UseAll() const { used_.assign(size_t(Count()), 1); }
  bool ItemUsed(int item) const {
    return item >= 0 && size_t(item) < used_.size() && used_[size_t(item)];
  }
  // The same marks for the statement's tokens as it was given (`given`,
  // the items before any reshaping): an item JoinCommaLists glued stands
  // for all the tokens it holds, and a parenthesis StripParens left out
  // counts as used. Worked out only when asked, by reshaping `given` again.
  std::vector<uint8_t> UsedGivenTokens(const StringList& given) const;

  // The passes of Parse, in their order. All but StripComments work on
  // the items; SplitStatements then takes the items over as the script's
  // tokens, which leaves the items empty. Parse always runs StripComments,
  // and the others one by one only when '"' or '\'' is in Blanks or in
  // Delimiters, which the defaults never hold and nothing in the program
  // sets them to (tests do); otherwise the walk does their work. Called
  // on their own (tests call SplitDelimiters) they work on the items as
  // they stand and, for SplitTokens, on the last script Parse was given,
  // its comments taken out.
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
  // One per statement, filled by Parse (see StatementSpan).
  std::vector<TextSpan> StatementSpans;

 private:
  // The script's text with its comments taken out (by StripComments),
  // which most tokens point into: only the passes change it.
  std::string Source;
  // A token of the script in 64 bits: its size in the top 24, below them
  // a bit that tells whether its text lies in extra_ (else in Source), and
  // in the low 39 bits where it begins there. A size that does not fit is
  // kept in long_sizes_.
  using TokenRef = uint64_t;
  TokenRef MakeRef(std::size_t at, std::size_t size, bool extra);
  std::string_view TextOf(int i) const;
  // The range [first, end) of tokens_ that statement i holds.
  std::pair<int, int> StatementRange(int i) const;
  void CheckStatement(int i) const;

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
  // Where byte `offset` of an item joined from `parts` lies in Source.
  static std::size_t PartsOffset(const std::vector<Part>& parts, std::size_t offset);
  // Where byte `offset` of item `origin` lies in Source.
  std::size_t SourceOffset(const ItemOrigin& origin, std::size_t offset) const;

  // The walk: every pass from SplitTokens to SplitStatements in one go
  // over Source. Returns false, with no tokens kept, when a quote
  // character is a blank or a delimiter: the passes then no longer go
  // together. Its state is a Walk; the members below are its steps.
  struct Walk;
  bool CutInOneGo();
  // Before a token that may open a phrase, and back to it when it does.
  void MarkToken(Walk& walk) const;
  void BackToMark(Walk& walk);
  // Joins the phrase the token [token, end) opens; npos when it never closes.
  std::size_t JoinPhrase(Walk& walk, std::size_t token, std::size_t end);
  // One piece of a token becomes a token (or merges into ORDER BY).
  void AddSourcePiece(Walk& walk, std::size_t begin, std::size_t end);
  template <bool kInExtraText>
  void AddPiece(Walk& walk, std::size_t at, std::size_t size, std::size_t begin,
                std::size_t end);
  void EndStatement(Walk& walk, std::size_t end);
  void EndWalk(const Walk& walk);
  // MakeRef without the checks the walk needs none of.
  TokenRef WalkRef(std::size_t at, std::size_t size, bool extra);
  // Where a token beginning (ending) at `source_offset` in Source lies in
  // the script: a comment taken out right there lies before the token's
  // first byte and after its last.
  std::size_t ScriptBegin(std::size_t source_offset) const;
  std::size_t ScriptEnd(std::size_t source_offset) const;

  // The script's tokens, in memory of their own that grows with realloc:
  // when a big script has more tokens than Parse made room for, their
  // pages are moved to the larger room, not copied, so the one copy of
  // the script a parse makes is Source (the room not yet written costs
  // nothing either).
  class TokenRefs {
   public:
    TokenRefs() = default;
    TokenRefs(const TokenRefs& other) { *this = other; }
    TokenRefs& operator=(const TokenRefs& other);
    ~TokenRefs() { std::free(data_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TokenRef operator[](std::size_t i) const { return data_[i]; }
    TokenRef& back() { return data_[size_ - 1]; }
    TokenRef back() const { return data_[size_ - 1]; }
    void push_back(TokenRef ref) {
      if (size_ == room_) Grow(size_ + 1);
      data_[size_++] = ref;
    }
    void pop_back() { --size_; }
    // Only ever to fewer tokens.
    void resize(std::size_t size) { size_ = size < size_ ? size : size_; }
    void clear() { size_ = 0; }
    void reserve(std::size_t room) {
      if (room > room_) Grow(room);
    }

   private:
    // Room for at least `room` tokens; raises std::bad_alloc without it.
    void Grow(std::size_t room);
    TokenRef* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
  };
  TokenRefs tokens_;
  // The texts of tokens that are no stretch of Source: the keyword list
  // (an upper-cased keyword is a piece of it), "ORDER BY", and every token
  // of a script whose phrases JoinQuoted joined.
  std::string extra_;
  std::vector<std::pair<int, std::size_t>> long_sizes_;  // token, size
  // The index in tokens_ of each ";" between two statements.
  std::vector<int> ends_;
  mutable std::vector<std::unique_ptr<StringList>> Statements;

  // The reshaping passes run on the items so far, in order ("J" for
  // JoinCommaLists, "S" for StripParens), and the marks of Use.
  std::string reshapes_;
  mutable std::vector<uint8_t> used_;
  // While UsedGivenTokens reshapes a statement again: for each item, the
  // first of the given tokens it stands for (the next item's first ends
  // them), and the given tokens that a left-out parenthesis used.
  bool keep_given_ = false;
  std::vector<int> given_;
  std::vector<uint8_t> given_used_;

  std::size_t open_quote_ = std::string::npos;

  bool tracking_ = false;  // Parse is running: passes keep origins_ in step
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
