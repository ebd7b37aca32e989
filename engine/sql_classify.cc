#include "engine/sql_classify.h"

#include <algorithm>
#include <limits>

#include "engine/sql_parser.h"

namespace qv {
namespace {

// A place in a token: a byte of the script, or the single space that
// joining a phrase puts between two of its tokens.
constexpr uint32_t kJoinSpace = std::numeric_limits<uint32_t>::max();

using Token = std::vector<uint32_t>;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsWholeKeyword(std::string_view upper) {
  std::string_view list = kKeywordList;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == upper) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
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
    std::vector<uint32_t> source = StripComments();
    std::vector<Token> tokens = SplitTokens(source);
    for (const Token& token : JoinQuoted(tokens)) SplitAndMark(token);
    return Spans();
  }

 private:
  char At(uint32_t place) const { return place == kJoinSpace ? ' ' : script_[place]; }
  void Mark(uint32_t place, SqlClass kind) {
    if (place != kJoinSpace) classes_[place] = kind;
  }

  // "#" up to and with the next line feed goes; quotes are not looked at.
  std::vector<uint32_t> StripComments() {
    std::vector<uint32_t> kept;
    kept.reserve(script_.size());
    bool in_comment = false;
    for (uint32_t i = 0; i < script_.size(); ++i) {
      const char c = script_[i];
      if (in_comment || c == '#') {
        classes_[i] = SqlClass::kComment;
        in_comment = c != '\n';
      } else {
        kept.push_back(i);
      }
    }
    return kept;
  }

  // Blanks cut tokens except inside quotes; a quote opens anywhere in a
  // token and a token still open at the end runs to it.
  std::vector<Token> SplitTokens(const std::vector<uint32_t>& source) const {
    std::vector<Token> tokens;
    Token token;
    char quote = 0;
    for (uint32_t place : source) {
      const char c = script_[place];
      if (quote) {
        token.push_back(place);
        if (c == quote) quote = 0;
      } else if (blanks_.Contains(c)) {
        if (!token.empty()) tokens.push_back(std::move(token));
        token.clear();
      } else {
        token.push_back(place);
        if (c == '"' || c == '\'') quote = c;
      }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    return tokens;
  }

  size_t DoubleQuotes(const Token& token) const {
    return size_t(std::count_if(token.begin(), token.end(),
                                [this](uint32_t p) { return At(p) == '"'; }));
  }

  // A token with one double quote starts a phrase that takes the tokens
  // up to the next one holding a double quote, joined by single spaces; a
  // phrase still open at the end is dropped with all its tokens.
  std::vector<Token> JoinQuoted(std::vector<Token>& tokens) {
    std::vector<Token> joined;
    joined.reserve(tokens.size());
    Token phrase;
    bool in_phrase = false;
    for (Token& token : tokens) {
      const size_t quotes = DoubleQuotes(token);
      if (in_phrase) {
        phrase.insert(phrase.end(), token.begin(), token.end());
        if (quotes > 0) {
          joined.push_back(std::move(phrase));
          phrase.clear();
          in_phrase = false;
        } else {
          phrase.push_back(kJoinSpace);
        }
      } else if (quotes == 1) {
        phrase = std::move(token);
        phrase.push_back(kJoinSpace);
        in_phrase = true;
      } else {
        joined.push_back(std::move(token));
      }
    }
    if (in_phrase) {
      for (uint32_t place : phrase) Mark(place, SqlClass::kDropped);
    }
    return joined;
  }

  // Cuts the token at its delimiters the way the repeated splitting pass
  // does, then marks each piece.
  void SplitAndMark(const Token& token) {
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

  void MarkPiece(const Token& token, size_t begin, size_t end) {
    std::string text;
    text.reserve(end - begin);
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
      std::string upper = text;
      for (char& c : upper) c = Upper(c);
      SqlClass kind = in_value ? SqlClass::kSingleQuoted : SqlClass::kPlain;
      if (std::string_view(kKeywordList).find(upper) != std::string_view::npos) {
        // Inside a value any upper-casing changes the value.
        kind = !in_value && IsWholeKeyword(upper) ? SqlClass::kKeyword
                                                  : SqlClass::kKeywordPiece;
        text = std::move(upper);
      }
      for (size_t i = begin; i < end; ++i) Mark(token[i], kind);
    }
    if (tokens_) tokens_->push_back(std::move(text));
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
  std::vector<char> in_quote_;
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
