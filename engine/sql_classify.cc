#include "engine/sql_classify.h"

#include <algorithm>
#include <limits>
#include <span>
#include <unordered_map>

#include "engine/sql_parser.h"

namespace qv {
namespace {

// A place in a token: a byte of the script, or the single space that
// joining a phrase puts between two of its tokens.
constexpr uint32_t kJoinSpace = std::numeric_limits<uint32_t>::max();

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Every text that is a piece of the keyword list and holds no comma (no
// piece of a token does, a comma being a delimiter): the pieces of each
// keyword, with whether the piece is the whole keyword.
const std::unordered_map<std::string, bool>& KeywordPieces() {
  static const std::unordered_map<std::string, bool> pieces = [] {
    std::unordered_map<std::string, bool> made;
    std::string_view list = kKeywordList;
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string_view word = list.substr(0, comma);
      for (size_t from = 0; from < word.size(); ++from) {
        for (size_t length = 1; from + length <= word.size(); ++length)
          made.emplace(std::string(word.substr(from, length)), false);
      }
      made[std::string(word)] = true;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    return made;
  }();
  return pieces;
}

class Classifier {
 public:
  Classifier(std::string_view script, std::vector<std::string>* tokens)
      : script_(script),
        classes_(script.size(), SqlClass::kPlain),
        tokens_(tokens),
        blanks_(DefaultBlanks()),
        delimiters_(DefaultDelimiters()) {}

  std::vector<SqlSpan> Run() {
    StripComments();
    SplitTokens();
    JoinQuoted();
    return Spans();
  }

 private:
  // A token: a stretch of kept_ (most tokens), or the places of a phrase
  // joined from several tokens.
  struct Range {
    uint32_t begin;
    uint32_t end;
  };
  using Places = std::span<const uint32_t>;

  char At(uint32_t place) const { return place == kJoinSpace ? ' ' : script_[place]; }
  void Mark(uint32_t place, SqlClass kind) {
    if (place != kJoinSpace) classes_[place] = kind;
  }
  Places PlacesOf(Range range) const {
    return Places(kept_.data() + range.begin, range.end - range.begin);
  }

  // "#" up to and with the next line feed goes; quotes are not looked at.
  void StripComments() {
    kept_.reserve(script_.size());
    bool in_comment = false;
    for (uint32_t i = 0; i < script_.size(); ++i) {
      const char c = script_[i];
      if (in_comment || c == '#') {
        classes_[i] = SqlClass::kComment;
        in_comment = c != '\n';
      } else {
        kept_.push_back(i);
      }
    }
  }

  // Blanks cut tokens except inside quotes; a quote opens anywhere in a
  // token and a token still open at the end runs to it.
  void SplitTokens() {
    char quote = 0;
    uint32_t begin = 0;
    bool in_token = false;
    for (uint32_t k = 0; k < kept_.size(); ++k) {
      const char c = script_[kept_[k]];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (blanks_.Contains(c)) {
        if (in_token) tokens_found_.push_back({begin, k});
        in_token = false;
      } else {
        if (!in_token) begin = k;
        in_token = true;
        if (c == '"' || c == '\'') quote = c;
      }
    }
    if (in_token) tokens_found_.push_back({begin, uint32_t(kept_.size())});
  }

  size_t DoubleQuotes(Places token) const {
    return size_t(std::count_if(token.begin(), token.end(),
                                [this](uint32_t p) { return At(p) == '"'; }));
  }

  // A token with one double quote starts a phrase that takes the tokens
  // up to the next one holding a double quote, joined by single spaces; a
  // phrase still open at the end is dropped with all its tokens. Each
  // token, joined or not, is then cut and marked.
  void JoinQuoted() {
    std::vector<uint32_t> phrase;
    bool in_phrase = false;
    for (const Range range : tokens_found_) {
      const Places token = PlacesOf(range);
      const size_t quotes = DoubleQuotes(token);
      if (in_phrase) {
        phrase.insert(phrase.end(), token.begin(), token.end());
        if (quotes > 0) {
          SplitAndMark(phrase);
          phrase.clear();
          in_phrase = false;
        } else {
          phrase.push_back(kJoinSpace);
        }
      } else if (quotes == 1) {
        phrase.assign(token.begin(), token.end());
        phrase.push_back(kJoinSpace);
        in_phrase = true;
      } else {
        SplitAndMark(token);
      }
    }
    if (in_phrase) {
      for (uint32_t place : phrase) Mark(place, SqlClass::kDropped);
    }
  }

  // Cuts the token at its delimiters the way the repeated splitting pass
  // does, then marks each piece.
  void SplitAndMark(Places token) {
    // Which places lie inside quotes, and which quote: the walk of
    // SplitTokens over the token's own characters.
    in_quote_.assign(token.size(), 0);
    char quote = 0;
    for (size_t i = 0; i < token.size(); ++i) {
      const char c = At(token[i]);
      if (quote) {
        in_quote_[i] = quote;
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
        in_quote_[i] = quote;
      }
    }
    size_t start = 0;
    const size_t end = token.size();
    while (start < end) {
      // A piece of one character, or one that begins with a double quote,
      // is never cut.
      if (end - start == 1 || At(token[start]) == '"') {
        MarkPiece(token, start, end);
        return;
      }
      size_t cut = start;
      while (cut < end && !delimiters_.Contains(At(token[cut]))) ++cut;
      if (cut == end) {
        MarkPiece(token, start, end);
        return;
      }
      if (cut > start) MarkPiece(token, start, cut);
      MarkPiece(token, cut, cut + 1);
      start = cut + 1;
    }
  }

  void MarkPiece(Places token, size_t begin, size_t end) {
    std::string& text = piece_;
    text.clear();
    bool quoted = false;
    for (size_t i = begin; i < end; ++i) {
      const char c = At(token[i]);
      text += c;
      quoted = quoted || c == '"' || c == '\'';
    }
    const bool in_value = in_quote_[begin] == '\'';
    if (end - begin == 1 && delimiters_.Contains(text[0])) {
      // An operator character: inside a value it cuts the value apart.
      if (in_value) Mark(token[begin], SqlClass::kSplitter);
    } else if (quoted) {
      // A piece with a quote character is never upper-cased.
      for (size_t i = begin; i < end; ++i) {
        if (in_quote_[i] == '\'') Mark(token[i], SqlClass::kSingleQuoted);
        if (in_quote_[i] == '"') Mark(token[i], SqlClass::kDoubleQuoted);
      }
    } else {
      SqlClass kind = in_value ? SqlClass::kSingleQuoted : SqlClass::kPlain;
      upper_.assign(text);
      for (char& c : upper_) c = Upper(c);
      const auto& pieces = KeywordPieces();
      if (const auto found = pieces.find(upper_); found != pieces.end()) {
        // Inside a value any upper-casing changes the value.
        kind = !in_value && found->second ? SqlClass::kKeyword : SqlClass::kKeywordPiece;
        text.swap(upper_);
      }
      if (kind != SqlClass::kPlain) {
        for (size_t i = begin; i < end; ++i) Mark(token[i], kind);
      }
    }
    if (tokens_) tokens_->push_back(text);
  }

  std::vector<SqlSpan> Spans() const {
    std::vector<SqlSpan> spans;
    for (size_t i = 0; i < classes_.size();) {
      size_t j = i;
      while (j < classes_.size() && classes_[j] == classes_[i]) ++j;
      if (classes_[i] != SqlClass::kPlain) spans.push_back({i, j, classes_[i]});
      i = j;
    }
    return spans;
  }

  std::string_view script_;
  std::vector<SqlClass> classes_;
  std::vector<std::string>* tokens_;
  CharSet blanks_;
  CharSet delimiters_;
  std::vector<uint32_t> kept_;  // places of the script outside comments
  std::vector<Range> tokens_found_;
  std::vector<char> in_quote_;
  std::string piece_;
  std::string upper_;
};

}  // namespace

std::vector<SqlSpan> ClassifySql(std::string_view script,
                                 std::vector<std::string>* tokens) {
  if (tokens) tokens->clear();
  // Places are 32-bit; a script that large is no editor's text.
  if (script.size() >= kJoinSpace) return {};
  return Classifier(script, tokens).Run();
}

}  // namespace qv
