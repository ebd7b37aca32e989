// The tokenizer's passes. Each pass walks the script or the items once; a
// pass that changes the shape of the list builds its result in a fresh
// vector that then replaces the items, and nothing is erased from the
// front or copied again per token. So Parse stays linear in the length of
// the script: an INSERT whose value list holds a hundred thousand commas
// is ordinary input.
#include "engine/sql_parser.h"

#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

namespace {

// Replaces the items of `list` with `tokens`, moving the texts.
void ReplaceItems(StringList& list, std::vector<std::string>& tokens) {
  list.Clear();
  list.Reserve(static_cast<int>(tokens.size()));
  for (std::string& token : tokens) list.Add(std::move(token));
  tokens.clear();
}

bool HasDoubleQuote(std::string_view token) {
  return token.find('"') != std::string_view::npos;
}

// A token with exactly one double quote starts a phrase in JoinQuoted.
bool OpensPhrase(std::string_view token) {
  const size_t first = token.find('"');
  return first != std::string_view::npos &&
         token.find('"', first + 1) == std::string_view::npos;
}

// Where SplitDelimiters cuts `token` first, or npos when it leaves it
// whole: a single character, a token beginning with a double quote, or
// one without delimiters.
size_t FirstCut(std::string_view token, const CharSet& delimiters) {
  if (token.size() <= 1 || token.front() == '"') return std::string_view::npos;
  for (size_t p = 0; p < token.size(); ++p)
    if (delimiters.Contains(token[p])) return p;
  return std::string_view::npos;
}

// Calls `emit` with each token of `text` cut at blanks, as SplitTokens
// defines them. A token is always a stretch of the text itself (only the
// blanks between tokens are dropped), so it is handed over as a view.
template <typename Emit>
void ForEachBlankToken(std::string_view text, const CharSet& blanks, Emit emit) {
  size_t start = 0;
  bool in_token = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (blanks.Contains(c)) {
      if (in_token) emit(text.substr(start, i - start));
      in_token = false;
    } else {
      if (!in_token) start = i;
      in_token = true;
      if (c == '"' || c == '\'') quote = c;
    }
  }
  if (in_token) emit(text.substr(start));
}

// Calls `emit` with each piece SplitDelimiters cuts `token` into.
template <typename Emit>
void ForEachDelimiterPiece(std::string_view token, const CharSet& delimiters, Emit emit) {
  const bool empty = token.empty();
  size_t p;
  while ((p = FirstCut(token, delimiters)) != std::string_view::npos) {
    if (p > 0) emit(token.substr(0, p));
    emit(token.substr(p, 1));
    token.remove_prefix(p + 1);
  }
  // What is left after the last cut; nothing when the token ended with a
  // delimiter.
  if (!token.empty() || empty) emit(token);
}

// SplitTokens followed by SplitDelimiters, when JoinQuoted would change
// nothing between them: no token opens a phrase. Returns false, with the
// items untouched, when one does.
bool SplitTokensAndDelimiters(tSqlParser& parser) {
  int count = 0;
  bool phrase = false;
  ForEachBlankToken(parser.Source, parser.Blanks, [&](std::string_view token) {
    phrase = phrase || OpensPhrase(token);
    ForEachDelimiterPiece(token, parser.Delimiters,
                          [&count](std::string_view) { ++count; });
  });
  if (phrase) return false;
  parser.Clear();
  parser.Reserve(count);
  ForEachBlankToken(parser.Source, parser.Blanks, [&parser](std::string_view token) {
    ForEachDelimiterPiece(token, parser.Delimiters, [&parser](std::string_view piece) {
      parser.Add(std::string(piece));
    });
  });
  return true;
}

}  // namespace

CharSet DefaultBlanks() {
  return CharSet{9, 10, 13, 32};
}

// ( ) * + , - . / and : ; < = >
CharSet DefaultDelimiters() {
  return CharSet::Of("()*+,-./:;<=>");
}

void tSqlParser::Parse(const std::string& script) {
  if (Blanks.Empty()) Blanks = DefaultBlanks();
  if (Delimiters.Empty()) Delimiters = DefaultDelimiters();
  Source = script;
  StripComments();
  // The usual script has no phrase for JoinQuoted to join; then cutting at
  // blanks and at delimiters is done in one go, straight into the items,
  // which are sized once. A big script's tokens so take one allocation
  // instead of a list per pass (fresh memory costs a page fault per page).
  if (!SplitTokensAndDelimiters(*this)) {
    SplitTokens();
    JoinQuoted();
  }
  while (SplitDelimiters()) {
  }
  // A script usually ends with ";"; without this the last statement
  // would be followed by an empty one. Only one is taken away.
  if (Count() > 0 && Get(Count() - 1) == ";") Delete(Count() - 1);
  UpperKeywords();
  MergeOrderBy();
  SplitStatements();
}

const StringList* tSqlParser::Statement(int i) const {
  if (i < 0) throw ListIndexError("List index out of bounds (" + std::to_string(i) + ")");
  if (i >= StatementCount()) return nullptr;
  return Statements[i].get();
}

// "#" starts a comment that runs up to and including the next line feed.
// Quotes are not looked at, so a "#" inside a quoted value starts one too.
// Dropping the line feed joins the text before the comment to the next
// line.
void tSqlParser::StripComments() {
  std::string kept;
  kept.reserve(Source.size());
  bool in_comment = false;
  for (char c : Source) {
    if (in_comment) {
      if (c == '\n') in_comment = false;
    } else if (c == '#') {
      in_comment = true;
    } else {
      kept += c;
    }
  }
  Source = std::move(kept);
}

// Cuts Source at blanks. A quote character opens a quote that the same
// character closes; blanks inside it stay in the token, and so do the
// quote characters. A quote may open in the middle of a token, and one left
// open runs to the end of the text.
void tSqlParser::SplitTokens() {
  int count = 0;
  ForEachBlankToken(Source, Blanks, [&count](std::string_view) { ++count; });
  Clear();
  Reserve(count);
  ForEachBlankToken(Source, Blanks,
                    [this](std::string_view token) { Add(std::string(token)); });
}

// Joins a double-quoted phrase that is spread over several tokens into one,
// with one space between the pieces. SplitTokens already keeps quoted text
// together, so this only acts on a token with an unmatched double quote
// (one inside single quotes, or one never closed). A phrase still open at
// the end is dropped with all its tokens.
void tSqlParser::JoinQuoted() {
  bool any_phrase = false;
  for (int i = 0; i < Count() && !any_phrase; ++i) any_phrase = OpensPhrase(Get(i));
  if (!any_phrase) return;  // the usual case: nothing would change

  std::vector<std::string> tokens;
  std::string phrase;
  bool in_phrase = false;
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    if (in_phrase) {
      phrase += token;
      if (HasDoubleQuote(token)) {
        tokens.push_back(std::move(phrase));
        phrase.clear();
        in_phrase = false;
      } else {
        phrase += ' ';
      }
      continue;
    }
    if (OpensPhrase(token)) {
      phrase = token;
      phrase += ' ';
      in_phrase = true;
    } else {
      tokens.push_back(token);
    }
  }
  ReplaceItems(*this, tokens);
}

// A token is cut before and after every delimiter character it holds, so
// that operators, commas and parentheses become tokens of their own. Two
// kinds of token are left whole: one of a single character, and one that
// begins with a double quote. Both rules also apply to every remainder
// after a cut, which is why a remainder that begins with a double quote
// (x="a,b" gives x, =, "a,b") keeps its delimiters.
//
// The whole token is cut in one walk: the remainder after each delimiter
// is treated as a token of its own, which is exactly what cutting once at
// the first delimiter and repeating over the new tokens would give.
bool tSqlParser::SplitDelimiters() {
  bool any_cut = false;
  for (int i = 0; i < Count() && !any_cut; ++i)
    any_cut = FirstCut(Get(i), Delimiters) != std::string_view::npos;
  if (!any_cut) return false;  // also every call after the first

  int count = 0;
  for (int i = 0; i < Count(); ++i)
    ForEachDelimiterPiece(Get(i), Delimiters, [&count](std::string_view) { ++count; });
  std::vector<std::string> tokens;
  tokens.reserve(count);
  for (int i = 0; i < Count(); ++i)
    ForEachDelimiterPiece(Get(i), Delimiters, [&tokens](std::string_view piece) {
      tokens.emplace_back(piece);
    });
  ReplaceItems(*this, tokens);
  return true;
}

// A token whose upper-case form is any piece of the keyword list, not only
// a whole keyword, becomes upper case: "select" and "sel" alike, but also
// "t" and "date". A token holding a quote never matches.
void tSqlParser::UpperKeywords() {
  const std::string_view keywords(kKeywordList);
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    if (token.size() > keywords.size()) continue;
    std::string upper = UpperCase(token);
    if (upper != token && keywords.find(upper) != std::string_view::npos)
      Put(i, std::move(upper));
  }
}

// Only the first ORDER BY of the whole script becomes one token.
void tSqlParser::MergeOrderBy() {
  for (int i = 0; i + 1 < Count(); ++i) {
    if (Get(i) == "ORDER" && Get(i + 1) == "BY") {
      Put(i, "ORDER BY");
      Delete(i + 1);
      return;
    }
  }
}

// Every ";" token ends a statement; n of them give n + 1 statements, empty
// ones included.
void tSqlParser::SplitStatements() {
  Statements.clear();
  if (Count() == 0) return;
  // Each statement's list is sized once, from the distance to its ";".
  int begin = 0;
  for (int i = 0; i <= Count(); ++i) {
    if (i < Count() && Get(i) != ";") continue;
    auto statement = std::make_unique<StringList>();
    statement->Reserve(i - begin);
    for (int k = begin; k < i; ++k) statement->Add(Get(k));
    Statements.push_back(std::move(statement));
    begin = i + 1;
  }
}

// Glues a comma list into one token: a comma token, or a token whose first
// comma is its last character, is appended to the token before it and
// makes the next token be appended as well. name , city gives name,city.
void tSqlParser::JoinCommaLists() {
  std::vector<std::string> tokens;
  tokens.reserve(Count());
  bool glue = false;
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    const size_t comma = token.find(',');
    const bool ends_list_item = comma != std::string::npos && comma + 1 == token.size();
    if (ends_list_item) {
      // A comma with nothing before it begins the list itself.
      if (tokens.empty())
        tokens.push_back(token);
      else
        tokens.back() += token;
      glue = true;
    } else if (glue) {
      tokens.back() += token;
      glue = false;
    } else {
      tokens.push_back(token);
    }
  }
  ReplaceItems(*this, tokens);
}

// Leaves out "(" and ")" tokens and trims one parenthesis from the others:
// the first character when the token holds "(", otherwise the last when it
// holds ")". So (x gives x, x) gives x, (x) gives x) and f(x) gives (x).
void tSqlParser::StripParens() {
  std::vector<std::string> tokens;
  tokens.reserve(Count());
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    if (token == "(" || token == ")") continue;
    if (token.find('(') != std::string::npos)
      tokens.push_back(token.substr(1));
    else if (token.find(')') != std::string::npos)
      tokens.push_back(token.substr(0, token.size() - 1));
    else
      tokens.push_back(token);
  }
  ReplaceItems(*this, tokens);
}

}  // namespace qv
