// The tokenizer's passes. Each pass walks the script or the items once; a
// pass that changes the shape of the list builds its result in a fresh
// vector that then replaces the items, and nothing is erased from the
// front or copied again per token. So Parse stays linear in the length of
// the script: an INSERT whose value list holds a hundred thousand commas
// is ordinary input.
#include "engine/sql_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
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

// What the cutting passes need to know of each byte, looked up once per
// byte in a table built from the parser's sets: a blank, a delimiter, a
// quote character (which a blank set may take over).
enum : uint8_t { kBlank = 1, kDelimiter = 2, kQuote = 4 };
struct ByteKinds {
  uint8_t of[256] = {};
  ByteKinds(const CharSet& blanks, const CharSet& delimiters) {
    for (int c = 0; c < 256; ++c) {
      const char ch = static_cast<char>(c);
      if (blanks.Contains(ch))
        of[c] |= kBlank;
      else if (ch == '"' || ch == '\'')
        of[c] |= kQuote;
      if (delimiters.Contains(ch)) of[c] |= kDelimiter;
    }
  }
  uint8_t operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};

// Where SplitDelimiters cuts `token` first, or npos when it leaves it
// whole: a single character, a token beginning with a double quote, or
// one without delimiters.
size_t FirstCut(std::string_view token, const ByteKinds& kinds) {
  if (token.size() <= 1 || token.front() == '"') return std::string_view::npos;
  for (size_t p = 0; p < token.size(); ++p)
    if (kinds(token[p]) & kDelimiter) return p;
  return std::string_view::npos;
}

// Where the token that begins at `i` (no blank) of the n bytes at `p`
// ends, cut at blanks as SplitTokens defines it.
size_t BlankTokenEnd(const char* p, size_t n, size_t i, const ByteKinds& kinds) {
  while (i < n) {
    const char c = p[i];
    const uint8_t kind = kinds(c);
    if (kind & kBlank) break;
    ++i;
    if (kind & kQuote) {
      // Blanks up to the same quote character stay in the token; a
      // quote left open runs to the end of the text.
      const void* close = std::memchr(p + i, c, n - i);
      i = close ? size_t(static_cast<const char*>(close) - p) + 1 : n;
    }
  }
  return i;
}

// Calls `emit` with each token of `text` cut at blanks, as SplitTokens
// defines them. A token is always a stretch of the text itself (only the
// blanks between tokens are dropped), so it is handed over as a view.
template <typename Emit>
void ForEachBlankToken(std::string_view text, const ByteKinds& kinds, Emit emit) {
  const char* const p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    while (i < n && (kinds(p[i]) & kBlank)) ++i;
    if (i == n) break;
    const size_t start = i;
    i = BlankTokenEnd(p, n, i, kinds);
    emit(text.substr(start, i - start));
  }
}

// Calls `emit` with each piece SplitDelimiters cuts `token` into. Each
// remainder after a cut is cut as a token of its own.
template <typename Emit>
void ForEachDelimiterPiece(std::string_view token, const ByteKinds& kinds, Emit emit) {
  if (token.empty()) {
    emit(token);
    return;
  }
  for (;;) {
    const size_t p = FirstCut(token, kinds);
    if (p == std::string_view::npos) {
      emit(token);
      return;
    }
    if (p > 0) emit(token.substr(0, p));
    emit(token.substr(p, 1));
    token.remove_prefix(p + 1);
    // Nothing is left when the token ended with a delimiter.
    if (token.empty()) return;
  }
}

// The keyword list holds the letters A to Z and commas: 27 codes.
constexpr int ListCode(char c) {
  return c == ',' ? 26 : c - 'A';
}

// Where each pair of codes first occurs in the keyword list, or -1; a
// single code counts as a pair with itself as first and -1 as second
// (index 27). Computed by the compiler, so it costs nothing at start.
struct FirstPairs {
  int16_t at[27][28] = {};
  constexpr FirstPairs() {
    for (auto& row : at)
      for (auto& cell : row) cell = -1;
    const std::string_view list(kKeywordList);
    for (size_t i = list.size(); i-- > 0;) {
      const int a = ListCode(list[i]);
      at[a][27] = static_cast<int16_t>(i);
      if (i + 1 < list.size()) at[a][ListCode(list[i + 1])] = static_cast<int16_t>(i);
    }
  }
};
constexpr FirstPairs kFirstPairs;

// Where `upper` (letters A to Z and commas only, not empty) first occurs
// in the keyword list, or -1 when it is no piece of it. The list is
// short: a search of it from where the first two bytes of `upper` first
// occur costs less than building (at every start of a program) and
// probing a set of its eleven thousand pieces, and most words that are no
// piece fail on their first two bytes.
int KeywordPieceAt(std::string_view upper) {
  const int second = upper.size() > 1 ? ListCode(upper[1]) : 27;
  const int from = kFirstPairs.at[ListCode(upper[0])][second];
  if (from < 0) return -1;
  const size_t at = std::string_view(kKeywordList).find(upper, static_cast<size_t>(from));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Where in the keyword list the token as UpperKeywords leaves it lies,
// when it changes the token: the upper-cased form is a piece of the list
// and differs from the token. -1 when the token stays as it is. `upper`
// is left in any state.
int KeywordUpper(std::string_view token, std::string& upper) {
  if (token.size() > std::string_view(kKeywordList).size()) return -1;
  // The list holds letters and commas only: any other byte rules the
  // token out, most often at its first byte.
  bool lower = false;
  for (char c : token) {
    const bool small = c >= 'a' && c <= 'z';
    if (!small && !(c >= 'A' && c <= 'Z') && c != ',') return -1;
    lower |= small;
  }
  if (!lower) return -1;  // upper-casing would change nothing
  upper.assign(token);
  for (char& c : upper) c = UpCaseChar(c);
  return KeywordPieceAt(upper);
}

// What extra_ begins with: the keyword list, then the merged "ORDER BY".
const std::string& KeywordTexts() {
  static const std::string texts = std::string(kKeywordList) + "ORDER BY";
  return texts;
}
const std::size_t kOrderByAt = std::string_view(kKeywordList).size();

// The parts of a TokenRef.
constexpr int kSizeShift = 40;
constexpr uint64_t kInExtra = uint64_t{1} << 39;
constexpr uint64_t kAtMask = kInExtra - 1;
constexpr uint64_t kLongSize = (uint64_t{1} << 24) - 1;

}  // namespace

CharSet DefaultBlanks() {
  return CharSet{9, 10, 13, 32};
}

// ( ) * + , - . / and : ; < = >
CharSet DefaultDelimiters() {
  return CharSet::Of("()*+,-./:;<=>");
}

// The passes keep, beside the tokens, where each lies in Source, and
// StripComments where it took comments out; from the two Parse finds where
// each statement lies in the script. The tokens themselves do not depend
// on any of this.
void tSqlParser::Parse(const std::string& script) {
  if (Blanks.Empty()) Blanks = DefaultBlanks();
  if (Delimiters.Empty()) Delimiters = DefaultDelimiters();
  Clear();
  tokens_.clear();
  long_sizes_.clear();
  ends_.clear();
  Statements.clear();
  StatementSpans.clear();
  open_quote_ = std::string::npos;
  extra_ = KeywordTexts();
  Source = script;
  // Where a token begins must fit in a TokenRef.
  if (Source.size() >= kInExtra) throw InOutError("the script is too long");
  tracking_ = true;
  origins_.clear();
  parts_.clear();
  StripComments();
  // All the passes are done in one walk, straight into the tokens, unless
  // a quote character is a blank or a delimiter: then one by one, on the
  // items.
  if (!CutInOneGo()) {
    SplitTokens();
    JoinQuoted();
    while (SplitDelimiters()) {
    }
    // A script usually ends with ";"; without this the last statement
    // would be followed by an empty one. Only one is taken away.
    if (Count() > 0 && Get(Count() - 1) == ";") {
      Delete(Count() - 1);
      if (!origins_.empty()) origins_.pop_back();
    }
    UpperKeywords();
    MergeOrderBy();
    SplitStatements();
  }
  // Only the statements' spans are kept; a big script's item origins go.
  tracking_ = false;
  std::vector<ItemOrigin>().swap(origins_);
  parts_.clear();
  comments_.clear();
}

tSqlParser::TokenRefs& tSqlParser::TokenRefs::operator=(const TokenRefs& other) {
  if (this == &other) return *this;
  size_ = 0;
  reserve(other.size_);
  if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(TokenRef));
  size_ = other.size_;
  return *this;
}

void tSqlParser::TokenRefs::Grow(std::size_t room) {
  room = std::max({room, room_ * 2, std::size_t{16}});
  void* const grown = std::realloc(data_, room * sizeof(TokenRef));
  if (!grown) throw std::bad_alloc();
  data_ = static_cast<TokenRef*>(grown);
  room_ = room;
}

tSqlParser::TokenRef tSqlParser::MakeRef(std::size_t at, std::size_t size, bool extra) {
  if (at >= kInExtra) throw InOutError("the script is too long");
  if (size >= kLongSize) long_sizes_.push_back({TokenCount(), size});
  return (uint64_t{std::min<std::size_t>(size, kLongSize)} << kSizeShift) |
         (extra ? kInExtra : 0) | uint64_t{at};
}

inline tSqlParser::TokenRef tSqlParser::WalkRef(std::size_t at, std::size_t size,
                                                bool extra) {
  // Parse made sure that `at` fits; only a long size needs MakeRef.
  return size < kLongSize
             ? (uint64_t{size} << kSizeShift) | (extra ? kInExtra : 0) | uint64_t{at}
             : MakeRef(at, size, extra);
}

std::string_view tSqlParser::TextOf(int i) const {
  const TokenRef ref = tokens_[static_cast<size_t>(i)];
  std::size_t size = ref >> kSizeShift;
  if (size == kLongSize) {
    const auto long_size =
        std::lower_bound(long_sizes_.begin(), long_sizes_.end(), i,
                         [](const std::pair<int, std::size_t>& entry, int index) {
                           return entry.first < index;
                         });
    size = long_size->second;
  }
  const char* const text = (ref & kInExtra) ? extra_.data() : Source.data();
  return std::string_view(text + (ref & kAtMask), size);
}

std::string_view tSqlParser::Token(int i) const {
  if (i < 0 || i >= TokenCount())
    throw ListIndexError("List index out of bounds (" + std::to_string(i) + ")");
  return TextOf(i);
}

void tSqlParser::CheckStatement(int i) const {
  if (i < 0 || i >= StatementCount())
    throw ListIndexError("List index out of bounds (" + std::to_string(i) + ")");
}

std::pair<int, int> tSqlParser::StatementRange(int i) const {
  const auto s = static_cast<size_t>(i);
  const int first = i == 0 ? 0 : ends_[s - 1] + 1;
  const int end = s < ends_.size() ? ends_[s] : TokenCount();
  return {first, end};
}

void tSqlParser::CopyStatement(int i, StringList& list) const {
  CheckStatement(i);
  const auto [first, end] = StatementRange(i);
  list.Clear();
  list.Reserve(end - first);
  for (int k = first; k < end; ++k) list.AddText(TextOf(k));
}

int tSqlParser::StatementTokenCount(int i) const {
  CheckStatement(i);
  const auto [first, end] = StatementRange(i);
  return end - first;
}

std::string_view tSqlParser::StatementToken(int i, int k) const {
  CheckStatement(i);
  const auto [first, end] = StatementRange(i);
  if (k < 0 || k >= end - first)
    throw ListIndexError("List index out of bounds (" + std::to_string(k) + ")");
  return TextOf(first + k);
}

const StringList* tSqlParser::Statement(int i) const {
  if (i < 0) throw ListIndexError("List index out of bounds (" + std::to_string(i) + ")");
  if (i >= StatementCount()) return nullptr;
  if (Statements.empty()) Statements.resize(static_cast<size_t>(StatementCount()));
  std::unique_ptr<StringList>& list = Statements[static_cast<size_t>(i)];
  if (!list) {
    list = std::make_unique<StringList>();
    CopyStatement(i, *list);
  }
  return list.get();
}

TextSpan tSqlParser::StatementSpan(int i) const {
  if (i < 0 || i >= static_cast<int>(StatementSpans.size())) return {};
  return StatementSpans[static_cast<size_t>(i)];
}

std::size_t tSqlParser::PartsOffset(const std::vector<Part>& parts, std::size_t offset) {
  // The last token of the joined item that begins at or before `offset`;
  // a blank put between two tokens lies just after the first.
  auto after =
      std::upper_bound(parts.begin(), parts.end(), offset,
                       [](std::size_t o, const Part& part) { return o < part.first; });
  const Part& part = *std::prev(after);
  return part.second + (offset - part.first);
}

std::size_t tSqlParser::SourceOffset(const ItemOrigin& origin, std::size_t offset) const {
  if (origin.parts < 0) return origin.begin + offset;
  return PartsOffset(parts_[static_cast<size_t>(origin.parts)], offset);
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

// The walk: SplitTokens, JoinQuoted, SplitDelimiters, the removal of a
// last ";", UpperKeywords, MergeOrderBy and SplitStatements in one go over
// Source. Cutting at blanks and at delimiters goes together because a
// delimiter cuts a token wherever it stands, inside quotes too, unless the
// piece it would cut begins with a double quote; a piece that does is kept
// whole up to the blank that ends its token. Each piece is upper-cased and
// merged as it comes, from what came before (AddPiece). A token with a
// single double quote opens a phrase: what its pieces did is undone, and
// the phrase, joined in extra_, is cut at delimiters in its place
// (JoinPhrase).
struct tSqlParser::Walk {
  Walk(const CharSet& blanks, const CharSet& delimiters, const std::string& source)
      : kinds(blanks, delimiters), p(source.data()), n(source.size()) {}

  // Held here, not referred to: the byte loops of CutInOneGo then find it
  // at a fixed place in the frame, which tokenizer_bench shows is faster.
  const ByteKinds kinds;
  const char* const p;  // Source
  const std::size_t n;
  // What the pieces so far leave for the next one.
  struct Pieces {
    bool after_order = false;  // the token before is ORDER
    bool merged = false;       // the first ORDER BY is one token
    bool open = false;         // the statement being read has a token
    bool semicolon = false;    // a ";" came before
    std::size_t first_begin = 0, last_end = 0, semicolon_end = 0;  // in Source
  } pieces;

  // Where the token being cut began: the pieces and the sizes of what
  // they add to.
  struct Mark {
    Pieces pieces;
    std::size_t tokens = 0, long_sizes = 0, ends = 0, spans = 0;
    TokenRef last = 0;  // the token before, which a BY may merge into
  } mark;

  std::string upper;        // KeywordUpper's scratch
  std::vector<Part> parts;  // of a phrase: offset in it, place in Source
};

bool tSqlParser::CutInOneGo() {
  Walk walk(Blanks, Delimiters, Source);
  const ByteKinds& kinds = walk.kinds;
  // Quote characters that are blanks or delimiters keep the passes apart.
  if (kinds('"') != kQuote || kinds('\'') != kQuote) return false;
  const char* const p = walk.p;
  const std::size_t n = walk.n;
  // A usual script has a token every four bytes or more; one that has more
  // grows the list as it goes.
  tokens_.reserve(n / 4 + 16);
  // Only a script with a double quote can open a phrase; then the walk is
  // marked before each token, to go back to.
  const bool phrases = std::memchr(p, '"', n) != nullptr;
  std::size_t i = 0;
  for (;;) {
    while (i < n && (kinds(p[i]) & kBlank)) ++i;
    if (i == n) break;
    // A token: up to a blank outside quotes, or to the end of the text,
    // cut at each delimiter that stands outside a piece beginning with a
    // double quote, quotes or not.
    const std::size_t token = i;
    if (phrases) MarkToken(walk);
    std::size_t piece = i;
    int double_quotes = 0;
    char quote = 0;
    std::size_t quote_at = 0;
    bool cut = p[i] != '"';
    uint8_t stop = kBlank | kQuote | (cut ? kDelimiter : 0);
    for (;;) {
      while (i < n && !(kinds(p[i]) & stop)) ++i;
      if (i == n) break;
      const char c = p[i];
      const uint8_t kind = kinds(c);
      if (kind & kQuote) {
        if (c == '"') ++double_quotes;
        if (quote == 0) {
          quote = c;
          quote_at = i;
        } else if (c == quote) {
          quote = 0;
        }
      } else if ((kind & kBlank) && quote == 0) {
        break;
      } else {  // a delimiter that cuts
        if (i > piece) AddSourcePiece(walk, piece, i);
        AddSourcePiece(walk, i, i + 1);
        piece = i + 1;
        if (piece < n && p[piece] == '"') cut = false;
      }
      ++i;
      stop = (quote == 0 ? kBlank : 0) | kQuote | (cut ? kDelimiter : 0);
    }
    if (i > piece) AddSourcePiece(walk, piece, i);
    if (i == n && quote != 0) open_quote_ = ScriptBegin(quote_at);
    if (double_quotes != 1) continue;

    // The token opens a phrase: what its pieces did is undone.
    BackToMark(walk);
    i = JoinPhrase(walk, token, i);
    if (i == std::string::npos) {  // never closed
      const void* at = std::memchr(p + token, '"', n - token);
      open_quote_ = ScriptBegin(at ? size_t(static_cast<const char*>(at) - p) : token);
      break;
    }
  }
  EndWalk(walk);
  return true;
}

void tSqlParser::MarkToken(Walk& walk) const {
  Walk::Mark& mark = walk.mark;
  mark.pieces = walk.pieces;
  mark.tokens = tokens_.size();
  if (mark.tokens > 0) mark.last = tokens_.back();
  mark.long_sizes = long_sizes_.size();
  mark.ends = ends_.size();
  mark.spans = StatementSpans.size();
}

// Undoes what the pieces of the token since MarkToken did.
void tSqlParser::BackToMark(Walk& walk) {
  const Walk::Mark& mark = walk.mark;
  walk.pieces = mark.pieces;
  tokens_.resize(mark.tokens);
  if (mark.tokens > 0) tokens_.back() = mark.last;
  long_sizes_.resize(mark.long_sizes);
  ends_.resize(mark.ends);
  StatementSpans.resize(mark.spans);
}

// A piece of the token being cut: bytes [begin, end) of Source.
inline void tSqlParser::AddSourcePiece(Walk& walk, std::size_t begin, std::size_t end) {
  AddPiece<false>(walk, begin, end - begin, begin, end);
}

// A phrase: the token [token, i) and the ones after it up to one that
// holds a double quote, joined by single blanks in extra_ and cut at
// delimiters. Returns where the walk goes on, or npos when the phrase is
// never closed: it is dropped with all its tokens, up to the end of the
// script.
std::size_t tSqlParser::JoinPhrase(Walk& walk, std::size_t token, std::size_t i) {
  const ByteKinds& kinds = walk.kinds;
  const char* const p = walk.p;
  const std::size_t n = walk.n;
  std::vector<Part>& parts = walk.parts;
  const std::size_t phrase_at = extra_.size();
  parts.assign(1, {0, token});
  extra_.append(p + token, i - token);
  bool closed = false;
  while (!closed) {
    while (i < n && (kinds(p[i]) & kBlank)) ++i;
    if (i == n) break;
    const std::size_t begin = i;
    i = BlankTokenEnd(p, n, i, kinds);
    extra_ += ' ';
    parts.push_back({extra_.size() - phrase_at, begin});
    extra_.append(p + begin, i - begin);
    closed = std::memchr(p + begin, '"', i - begin) != nullptr;
  }
  if (!closed) {
    extra_.resize(phrase_at);
    return std::string::npos;
  }
  const std::string_view phrase = std::string_view(extra_).substr(phrase_at);
  ForEachDelimiterPiece(phrase, kinds, [&](std::string_view text) {
    const auto offset = static_cast<std::size_t>(text.data() - phrase.data());
    AddPiece<true>(walk, phrase_at + offset, text.size(), PartsOffset(parts, offset),
                   PartsOffset(parts, offset + text.size()));
  });
  return i;
}

// Adds the piece that lies at `at` in extra_ (kInExtraText) or in Source
// and came from bytes [begin, end) of Source: upper-cased when it is a
// piece of the keyword list, merged into the first ORDER BY, or, when it
// is ";", ending a statement.
template <bool kInExtraText>
void tSqlParser::AddPiece(Walk& walk, std::size_t at, std::size_t size, std::size_t begin,
                          std::size_t end) {
  Walk::Pieces& pieces = walk.pieces;
  const std::string_view text((kInExtraText ? extra_.data() : walk.p) + at, size);
  const char first = text[0];
  const char lead = static_cast<char>(first | 0x20);
  if (lead >= 'a' && lead <= 'z') {
    // Only a piece that begins with a letter can be a keyword or merge
    // into ORDER BY (one that begins with a comma is "," itself).
    const int keyword = KeywordUpper(text, walk.upper);
    const std::string_view item =
        keyword >= 0 ? std::string_view(extra_).substr(static_cast<size_t>(keyword), size)
                     : text;
    if (pieces.after_order && item == "BY") {
      tokens_.back() = MakeRef(kOrderByAt, 8, true);
      pieces.last_end = end;
      pieces.after_order = false;
      pieces.merged = true;
      return;
    }
    pieces.after_order = !pieces.merged && item == "ORDER";
    tokens_.push_back(keyword >= 0 ? MakeRef(static_cast<size_t>(keyword), size, true)
                                   : WalkRef(at, size, kInExtraText));
  } else {
    pieces.after_order = false;
    tokens_.push_back(WalkRef(at, size, kInExtraText));
    if (size == 1 && first == ';') {
      EndStatement(walk, end);
      return;
    }
  }
  if (!pieces.open) {
    pieces.first_begin = begin;
    pieces.open = true;
  }
  pieces.last_end = end;
}

// A ";" just added, ending at `end` in Source, ends the statement before it.
inline void tSqlParser::EndStatement(Walk& walk, std::size_t end) {
  Walk::Pieces& pieces = walk.pieces;
  ends_.push_back(TokenCount() - 1);
  if (pieces.open) {
    StatementSpans.push_back(
        {ScriptBegin(pieces.first_begin), ScriptEnd(pieces.last_end)});
  } else {
    const std::size_t empty = pieces.semicolon ? ScriptEnd(pieces.semicolon_end) : 0;
    StatementSpans.push_back({empty, empty});
  }
  pieces.open = false;
  pieces.semicolon = true;
  pieces.semicolon_end = end;
}

// A script usually ends with ";"; without this the last statement would
// be followed by an empty one. Only one is taken away; a script of just
// ";" has no statement.
void tSqlParser::EndWalk(const Walk& walk) {
  const Walk::Pieces& pieces = walk.pieces;
  if (!tokens_.empty() && !ends_.empty() && ends_.back() == TokenCount() - 1) {
    tokens_.pop_back();
    ends_.pop_back();
    if (tokens_.empty()) StatementSpans.clear();
  } else if (!tokens_.empty()) {
    if (pieces.open) {
      StatementSpans.push_back(
          {ScriptBegin(pieces.first_begin), ScriptEnd(pieces.last_end)});
    } else {
      const std::size_t at = ScriptEnd(pieces.semicolon_end);
      StatementSpans.push_back({at, at});
    }
  }
}

// "#" starts a comment that runs up to and including the next line feed.
// Quotes are not looked at, so a "#" inside a quoted value starts one too.
// Dropping the line feed joins the text before the comment to the next
// line.
void tSqlParser::StripComments() {
  comments_.clear();
  // The text that stays is moved down over the comments, in place: a big
  // script then takes no second buffer.
  char* const text = Source.data();
  const std::size_t size = Source.size();
  const void* first = std::memchr(text, '#', size);
  if (first == nullptr) return;  // nothing to take out
  std::size_t kept = static_cast<std::size_t>(static_cast<const char*>(first) - text);
  std::size_t taken = 0;
  for (std::size_t hash = kept; hash < size;) {
    const void* lf = std::memchr(text + hash, '\n', size - hash);
    const std::size_t end =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1 : size;
    taken += end - hash;
    comments_.push_back({kept, taken});
    const void* next = std::memchr(text + end, '#', size - end);
    const std::size_t stop =
        next ? static_cast<std::size_t>(static_cast<const char*>(next) - text) : size;
    std::memmove(text + kept, text + end, stop - end);
    kept += stop - end;
    hash = stop;
  }
  Source.resize(kept);
}

// Cuts Source at blanks. A quote character opens a quote that the same
// character closes; blanks inside it stay in the token, and so do the
// quote characters. A quote may open in the middle of a token, and one left
// open runs to the end of the text.
void tSqlParser::SplitTokens() {
  const ByteKinds kinds(Blanks, Delimiters);
  int count = 0;
  ForEachBlankToken(Source, kinds, [&count](std::string_view) { ++count; });
  Clear();
  Reserve(count);
  if (tracking_) {
    origins_.clear();
    origins_.reserve(static_cast<size_t>(count));
  }
  const char* const source = Source.data();
  ForEachBlankToken(Source, kinds, [&](std::string_view token) {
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
  const ByteKinds kinds(Blanks, Delimiters);
  bool any_cut = false;
  for (int i = 0; i < Count() && !any_cut; ++i)
    any_cut = FirstCut(Get(i), kinds) != std::string_view::npos;
  if (!any_cut) return false;  // also every call after the first

  int count = 0;
  for (int i = 0; i < Count(); ++i)
    ForEachDelimiterPiece(Get(i), kinds, [&count](std::string_view) { ++count; });
  std::vector<std::string> tokens;
  tokens.reserve(count);
  std::vector<ItemOrigin> origins;
  if (tracking_) origins.reserve(static_cast<size_t>(count));
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    ForEachDelimiterPiece(token, kinds, [&](std::string_view piece) {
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
  std::string upper;
  for (int i = 0; i < Count(); ++i)
    if (KeywordUpper(Get(i), upper) >= 0) Put(i, upper);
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
// ones included. The items become the script's tokens, their texts kept
// in extra_.
void tSqlParser::SplitStatements() {
  tokens_.clear();
  long_sizes_.clear();
  ends_.clear();
  Statements.clear();
  StatementSpans.clear();
  if (extra_.empty()) extra_ = KeywordTexts();
  const bool spans = tracking_ && origins_.size() == static_cast<size_t>(Count());
  tokens_.reserve(static_cast<size_t>(Count()));
  int begin = 0;
  for (int i = 0; i <= Count(); ++i) {
    if (i < Count()) {
      const std::string& token = Get(i);
      tokens_.push_back(MakeRef(extra_.size(), token.size(), true));
      extra_ += token;
      if (token != ";") continue;
      ends_.push_back(i);
    }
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
  if (tokens_.empty()) StatementSpans.clear();
  Clear();
}

// Glues a comma list into one token: a comma token, or a token whose first
// comma is its last character, is appended to the token before it and
// makes the next token be appended as well. name , city gives name,city.
std::vector<uint8_t> tSqlParser::UsedGivenTokens(const StringList& given) const {
  std::vector<uint8_t> used(size_t(given.Count()), 0);
  if (reshapes_.empty()) {
    for (int k = 0; k < given.Count(); ++k) used[size_t(k)] = ItemUsed(k);
    return used;
  }
  tSqlParser again;
  again.Assign(given);
  again.keep_given_ = true;
  again.given_.resize(size_t(given.Count()));
  for (int k = 0; k < given.Count(); ++k) again.given_[size_t(k)] = k;
  again.given_used_ = used;
  for (char pass : reshapes_) {
    if (pass == 'J') again.JoinCommaLists();
    if (pass == 'S') again.StripParens();
  }
  used = again.given_used_;
  for (int item = 0; item < again.Count(); ++item) {
    if (!ItemUsed(item)) continue;
    const int end =
        item + 1 < again.Count() ? again.given_[size_t(item) + 1] : given.Count();
    for (int k = again.given_[size_t(item)]; k < end; ++k) used[size_t(k)] = 1;
  }
  return used;
}

void tSqlParser::JoinCommaLists() {
  reshapes_ += 'J';
  used_.clear();
  std::vector<std::string> tokens;
  std::vector<int> given;
  tokens.reserve(Count());
  bool glue = false;
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    const size_t comma = token.find(',');
    const bool ends_list_item = comma != std::string::npos && comma + 1 == token.size();
    const bool starts_item = !(ends_list_item ? !tokens.empty() : glue);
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
    if (keep_given_ && starts_item) given.push_back(given_[size_t(i)]);
  }
  ReplaceItems(*this, tokens);
  if (keep_given_) given_ = std::move(given);
}

// Leaves out "(" and ")" tokens and trims one parenthesis from the others:
// the first character when the token holds "(", otherwise the last when it
// holds ")". So (x gives x, x) gives x, (x) gives x) and f(x) gives (x).
void tSqlParser::StripParens() {
  reshapes_ += 'S';
  used_.clear();
  std::vector<std::string> tokens;
  std::vector<int> given;
  tokens.reserve(Count());
  for (int i = 0; i < Count(); ++i) {
    const std::string& token = Get(i);
    if (token == "(" || token == ")") {
      // A parenthesis left out was read as one. The item before it now
      // stands for it too, which changes nothing: it is used already.
      if (keep_given_) {
        const int end = i + 1 < Count() ? given_[size_t(i) + 1] : int(given_used_.size());
        for (int k = given_[size_t(i)]; k < end; ++k) given_used_[size_t(k)] = 1;
      }
      continue;
    }
    if (keep_given_) given.push_back(given_[size_t(i)]);
    if (token.find('(') != std::string::npos)
      tokens.push_back(token.substr(1));
    else if (token.find(')') != std::string::npos)
      tokens.push_back(token.substr(0, token.size() - 1));
    else
      tokens.push_back(token);
  }
  ReplaceItems(*this, tokens);
  if (keep_given_) given_ = std::move(given);
}

}  // namespace qv
