// The tokenizer's passes. Each pass walks the script or the items once; a
// pass that changes the shape of the list builds its result in a fresh
// vector that then replaces the items, and nothing is erased from the
// front or copied again per token. So Parse stays linear in the length of
// the script: an INSERT whose value list holds a hundred thousand commas
// is ordinary input.
#include "engine/sql_parser.h"

#include <algorithm>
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

}  // namespace

CharSet DefaultBlanks() {
  return CharSet{9, 10, 13, 32};
}

// ( ) * + , - . / and : ; < = >
CharSet DefaultDelimiters() {
  return CharSet::Of("()*+,-./:;<=>");
}

// The passes keep, beside the items, where each item lies in Source, and
// StripComments where it took comments out; from the two SplitStatements
// finds where each statement lies in the script. The tokens themselves do
// not depend on any of this.
void tSqlParser::Parse(const std::string& script) {
  if (Blanks.Empty()) Blanks = DefaultBlanks();
  if (Delimiters.Empty()) Delimiters = DefaultDelimiters();
  Source = script;
  tracking_ = true;
  origins_.clear();
  parts_.clear();
  StripComments();
  // The usual script has no phrase for JoinQuoted to join; then cutting at
  // blanks and at delimiters is done in one go, straight into the items,
  // which are sized once. A big script's tokens so take one allocation
  // instead of a list per pass (fresh memory costs a page fault per page).
  if (!SplitTokensAndDelimiters()) {
    SplitTokens();
    JoinQuoted();
  }
  while (SplitDelimiters()) {
  }
  // A script usually ends with ";"; without this the last statement
  // would be followed by an empty one. Only one is taken away.
  if (Count() > 0 && Get(Count() - 1) == ";") {
    Delete(Count() - 1);
    origins_.pop_back();
  }
  UpperKeywords();
  MergeOrderBy();
  SplitStatements();
  // Only the statements' spans are kept; a big script's item origins go.
  tracking_ = false;
  std::vector<ItemOrigin>().swap(origins_);
  parts_.clear();
  comments_.clear();
}

TextSpan tSqlParser::StatementSpan(int i) const {
  if (i < 0 || i >= static_cast<int>(StatementSpans.size())) return {};
  return StatementSpans[static_cast<size_t>(i)];
}

std::size_t tSqlParser::SourceOffset(const ItemOrigin& origin, std::size_t offset) const {
  if (origin.parts < 0) return origin.begin + offset;
  // The last token of the joined item that begins at or before `offset`;
  // a blank JoinQuoted put between two tokens lies just after the first.
  const std::vector<Part>& parts = parts_[static_cast<size_t>(origin.parts)];
  auto after =
      std::upper_bound(parts.begin(), parts.end(), offset,
                       [](std::size_t o, const Part& part) { return o < part.first; });
  const Part& part = *std::prev(after);
  return part.second + (offset - part.first);
}

std::size_t tSqlParser::ScriptBegin(std::size_t source_offset) const {
  auto after = std::upper_bound(
      comments_.begin(), comments_.end(), source_offset,
      [](std::size_t o, const Part& comment) { return o < comment.first; });
  return source_offset + (after == comments_.begin() ? 0 : std::prev(after)->second);
}

std::size_t tSqlParser::ScriptEnd(std::size_t source_offset) const {
  auto at = std::lower_bound(
      comments_.begin(), comments_.end(), source_offset,
      [](const Part& comment, std::size_t o) { return comment.first < o; });
  return source_offset + (at == comments_.begin() ? 0 : std::prev(at)->second);
}

// The usual script: no token opens a phrase, so cutting at blanks and at
// delimiters is done in one go, straight into the items.
bool tSqlParser::SplitTokensAndDelimiters() {
  int count = 0;
  bool phrase = false;
  ForEachBlankToken(Source, Blanks, [&](std::string_view token) {
    phrase = phrase || OpensPhrase(token);
    ForEachDelimiterPiece(token, Delimiters, [&count](std::string_view) { ++count; });
  });
  if (phrase) return false;
  Clear();
  Reserve(count);
  if (tracking_) {
    origins_.clear();
    origins_.reserve(static_cast<size_t>(count));
  }
  const char* const source = Source.data();
  ForEachBlankToken(Source, Blanks, [&](std::string_view token) {
    ForEachDelimiterPiece(token, Delimiters, [&](std::string_view piece) {
      Add(std::string(piece));
      if (tracking_) {
        const auto begin = static_cast<std::size_t>(piece.data() - source);
        origins_.push_back({begin, begin + piece.size()});
      }
    });
  });
  return true;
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
  comments_.clear();
  std::size_t taken = 0;
  bool in_comment = false;
  for (char c : Source) {
    if (in_comment) {
      ++taken;
      if (c == '\n') {
        in_comment = false;
        comments_.push_back({kept.size(), taken});
      }
    } else if (c == '#') {
      in_comment = true;
      ++taken;
    } else {
      kept += c;
    }
  }
  if (in_comment) comments_.push_back({kept.size(), taken});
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
  if (tracking_) {
    origins_.clear();
    origins_.reserve(static_cast<size_t>(count));
  }
  const char* const source = Source.data();
  ForEachBlankToken(Source, Blanks, [&](std::string_view token) {
    Add(std::string(token));
    if (tracking_) {
      const auto begin = static_cast<std::size_t>(token.data() - source);
      origins_.push_back({begin, begin + token.size()});
    }
  });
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
  std::vector<ItemOrigin> origins;
  std::vector<Part> phrase_parts;
  std::string phrase;
  bool in_phrase = false;
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    const ItemOrigin origin = tracking_ ? origins_[static_cast<size_t>(i)] : ItemOrigin{};
    if (in_phrase) {
      if (tracking_) phrase_parts.push_back({phrase.size(), origin.begin});
      phrase += token;
      if (HasDoubleQuote(token)) {
        tokens.push_back(std::move(phrase));
        phrase.clear();
        in_phrase = false;
        if (tracking_) {
          origins.push_back(
              {phrase_parts.front().second, origin.end, static_cast<int>(parts_.size())});
          parts_.push_back(std::move(phrase_parts));
          phrase_parts.clear();
        }
      } else {
        phrase += ' ';
      }
      continue;
    }
    if (OpensPhrase(token)) {
      phrase = token;
      phrase += ' ';
      in_phrase = true;
      if (tracking_) phrase_parts.push_back({0, origin.begin});
    } else {
      tokens.push_back(token);
      if (tracking_) origins.push_back(origin);
    }
  }
  ReplaceItems(*this, tokens);
  if (tracking_) origins_ = std::move(origins);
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
  std::vector<ItemOrigin> origins;
  if (tracking_) origins.reserve(static_cast<size_t>(count));
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    ForEachDelimiterPiece(token, Delimiters, [&](std::string_view piece) {
      tokens.emplace_back(piece);
      if (!tracking_) return;
      const ItemOrigin& origin = origins_[static_cast<size_t>(i)];
      const auto offset = static_cast<std::size_t>(piece.data() - token.data());
      origins.push_back(
          {SourceOffset(origin, offset), SourceOffset(origin, offset + piece.size())});
    });
  }
  ReplaceItems(*this, tokens);
  if (tracking_) origins_ = std::move(origins);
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
      if (tracking_) {
        origins_[static_cast<size_t>(i)].end = origins_[static_cast<size_t>(i) + 1].end;
        origins_.erase(origins_.begin() + i + 1);
      }
      return;
    }
  }
}

// Every ";" token ends a statement; n of them give n + 1 statements, empty
// ones included.
void tSqlParser::SplitStatements() {
  Statements.clear();
  StatementSpans.clear();
  if (Count() == 0) return;
  const bool spans = tracking_ && origins_.size() == static_cast<size_t>(Count());
  // Each statement's list is sized once, from the distance to its ";".
  int begin = 0;
  for (int i = 0; i <= Count(); ++i) {
    if (i < Count() && Get(i) != ";") continue;
    auto statement = std::make_unique<StringList>();
    statement->Reserve(i - begin);
    for (int k = begin; k < i; ++k) statement->Add(Get(k));
    Statements.push_back(std::move(statement));
    if (spans) {
      if (i > begin) {
        StatementSpans.push_back({ScriptBegin(origins_[static_cast<size_t>(begin)].begin),
                                  ScriptEnd(origins_[static_cast<size_t>(i) - 1].end)});
      } else {
        const std::size_t at =
            begin == 0 ? 0 : ScriptEnd(origins_[static_cast<size_t>(begin) - 1].end);
        StatementSpans.push_back({at, at});
      }
    }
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
