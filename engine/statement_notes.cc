#include "engine/statement_notes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cause.h"
#include "engine/str_grid.h"
#include "platform/text.h"

namespace qv {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether `token` stands at `at` in `text`, a-z case ignored.
bool StandsAt(std::string_view text, size_t at, std::string_view token) {
  return !token.empty() && at + token.size() <= text.size() &&
         SameText(text.substr(at, token.size()), token);
}

// Skips blanks and "#" comments from `at`.
size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
    } else if (text[at] == '#') {
      const size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      break;
    }
  }
  return at;
}

// Where `token` lies at or after `at`: the merged "ORDER BY" may have any
// blanks between its words.
TextSpan FindToken(std::string_view text, size_t at, std::string_view token) {
  at = SkipBlanks(text, at);
  if (token == "ORDER BY" && StandsAt(text, at, "ORDER")) {
    const size_t by = SkipBlanks(text, at + 5);
    if (StandsAt(text, by, "BY")) return {at, by + 2};
  }
  if (StandsAt(text, at, token)) return {at, at + token.size()};
  for (size_t p = at; p + token.size() <= text.size(); ++p)
    if (StandsAt(text, p, token)) return {p, p + token.size()};
  return {at, at};
}

bool IsStatementWord(std::string_view upper) {
  return upper == "SELECT" || upper == "INSERT" || upper == "UPDATE" ||
         upper == "DELETE" || upper == "CREATE" || upper == "DROP";
}

// Words that begin a part of a statement the dialect does not have: a
// stretch of words passed over is cut before each, so that each part
// gets its own reason.
bool BeginsPart(std::string_view upper, std::string_view next) {
  static constexpr std::string_view kWords[] = {
      "AND",   "OR",       "LIMIT",    "OFFSET", "DESC",  "ASC",  "GROUP", "HAVING",
      "ORDER", "ORDER BY", "DISTINCT", "JOIN",   "INNER", "LEFT", "UNION"};
  for (std::string_view word : kWords)
    if (upper == word) return true;
  return IsStatementWord(upper) || (upper == "-" && next == "-");
}

// The operators the WHERE test knows.
bool IsKnownOperator(std::string_view upper) {
  return upper == ">" || upper == "<" || upper == "=" || upper == "LIKE";
}

// What a statement's given tokens are and where they lie.
struct Given {
  std::string_view script;
  std::vector<std::string_view> tokens;
  std::vector<TextSpan> spans;

  std::string Upper(int k) const { return UpperCase(tokens[size_t(k)]); }
  // Tokens [first, end) as the script spells them, blanks between them
  // one space; as the tokens read when the script does not show them.
  std::string Words(int first, int end) const {
    std::string words;
    bool found = true;
    for (int k = first; k < end; ++k)
      if (spans[size_t(k)].begin == spans[size_t(k)].end) found = false;
    if (!found) {
      for (int k = first; k < end; ++k) {
        if (k > first) words += ' ';
        words += tokens[size_t(k)];
      }
      return words;
    }
    const TextSpan span = Span(first, end);
    bool blank = false;
    for (char c : script.substr(span.begin, span.end - span.begin)) {
      if (IsBlank(c)) {
        blank = true;
        continue;
      }
      if (blank && !words.empty()) words += ' ';
      blank = false;
      words += c;
    }
    return words;
  }
  TextSpan Span(int first, int end) const {
    return {spans[size_t(first)].begin, spans[size_t(end - 1)].end};
  }
};

// The condition as the WHERE test reads it: the field, the operator and
// the value after a WHERE that a step used.
struct Condition {
  int where = -1;  // given token of WHERE, -1 without one
  int end = -1;    // after the last token of it that was used
};

Condition FindCondition(const Given& given, const std::vector<uint8_t>& used) {
  Condition condition;
  const int n = int(given.tokens.size());
  for (int k = 0; k < n; ++k)
    if (used[size_t(k)] && given.Upper(k) == "WHERE") {
      condition.where = k;
      break;
    }
  if (condition.where < 0) return condition;
  condition.end = condition.where + 1;
  while (condition.end < n && used[size_t(condition.end)]) ++condition.end;
  return condition;
}

// The reason for a part [first, end) of the statement that was passed over.
std::string PartReason(const Given& given, int first, int end, std::string_view kind,
                       const Condition& condition, int last_used) {
  const std::string words = given.Words(first, end);
  const std::string upper = given.Upper(first);
  const std::string passed = Quoted(words) + " is passed over";
  if (IsStatementWord(upper)) return passed + ": is a \";\" missing before it?";
  if ((upper == "AND" || upper == "OR") && condition.where >= 0)
    return passed + ": a WHERE tests one condition, here " +
           given.Words(condition.where + 1, condition.end);
  if (upper == "LIMIT" || upper == "OFFSET") {
    if (kind == "SELECT")
      return words + " is passed over: SELECT shows up to 500 records";
    return words + " is passed over: " + std::string(kind) +
           (kind == "DELETE" ? " removes" : " changes") + " every record that matches";
  }
  if (upper == "DESC") return words + " is passed over: ORDER BY sorts upwards";
  if ((upper == "GROUP" || upper == "HAVING") && kind == "SELECT")
    return words + " is passed over: SELECT does not group records";
  if (upper == "DISTINCT") return words + " is passed over: duplicate rows stay";
  if (upper == "-") return passed + ": comments start with \"#\"";
  if (upper == "," && kind == "UPDATE" && first == last_used + 1)
    return "SET changes one field: " + passed;
  return passed;
}

// A WHERE operator the test does not know, or one of two characters of
// which it reads the first: named with what the test did instead.
std::string OperatorReason(const Given& given, const Condition& condition,
                           int& covered_until) {
  const int op = condition.where + 2;
  if (condition.where < 0 || op >= int(given.tokens.size())) return "";
  const std::string upper = given.Upper(op);
  const bool pair = op + 1 < int(given.tokens.size()) &&
                    IsOperatorPair(upper, given.tokens[size_t(op + 1)]);
  if (IsKnownOperator(upper) && !pair) return "";
  const std::string written = pair ? upper + std::string(given.tokens[size_t(op + 1)])
                                   : std::string(given.tokens[size_t(op)]);
  // The value after a two-character operator is the word the test did
  // not read; this reason covers it.
  if (pair) covered_until = op + 3;
  if (!IsKnownOperator(upper)) return NoOperatorHere(written) + "; no record matches";
  return NoOperatorHere(written) + "; it was read as " +
         std::string(given.tokens[size_t(condition.where + 1)]) + " " + upper + " " +
         Quoted(given.tokens[size_t(op + 1)]);
}

int LineOf(std::string_view script, size_t at) {
  int line = 1;
  for (size_t k = 0; k < at && k < script.size(); ++k)
    if (script[k] == '\n') ++line;
  return line;
}

}  // namespace

bool IsOperatorPair(std::string_view first, std::string_view second) {
  const auto piece = [](std::string_view token) {
    return token == "<" || token == ">" || token == "=" || token == "!";
  };
  return piece(first) && piece(second) && second != "!";
}

std::string NoOperatorHere(std::string_view op) {
  return Quoted(op) +
         " is no operator here: a condition is FIELD = VALUE, FIELD < VALUE, FIELD > "
         "VALUE or FIELD LIKE VALUE";
}

std::vector<TextSpan> GivenTokenSpans(std::string_view script, const tSqlParser& parser,
                                      int i) {
  std::vector<TextSpan> spans;
  const int n = parser.StatementTokenCount(i);
  spans.reserve(size_t(n));
  size_t at = parser.StatementSpan(i).begin;
  for (int k = 0; k < n; ++k) {
    const TextSpan span = FindToken(script, at, parser.StatementToken(i, k));
    spans.push_back(span);
    at = span.end;
  }
  return spans;
}

Note NoteOnStatement(std::string_view script, const tSqlParser& parser, int i,
                     const TStrGrid& statement, bool failed) {
  Note note;
  note.statement = i + 1;
  std::vector<std::string> reasons;
  const tSqlParser& items = statement.Parser;
  const int n = parser.StatementTokenCount(i);
  // Every item used means every token used: an item stands for the tokens
  // it was made of, and a parenthesis left out counts as used.
  bool passed_over = false;
  if (!failed)
    for (int k = 0; k < items.Count() && !passed_over; ++k)
      passed_over = !items.ItemUsed(k);
  std::vector<uint8_t> used;
  if (passed_over) {
    StringList tokens;
    parser.CopyStatement(i, tokens);
    used = items.UsedGivenTokens(tokens);
  }
  const bool last = i == parser.StatementCount() - 1;
  const bool open_quote = last && parser.OpenQuote() != std::string::npos;
  if (!passed_over && statement.NoteReasons.empty() && !open_quote) return note;

  Given given{script, {}, GivenTokenSpans(script, parser, i)};
  for (int k = 0; k < n; ++k) given.tokens.push_back(parser.StatementToken(i, k));
  if (passed_over) {
    const std::string kind = n > 0 ? given.Upper(0) : std::string();
    const Condition condition = FindCondition(given, used);
    int covered_until = -1;
    if (kind == "SELECT" || kind == "DELETE" || kind == "UPDATE") {
      const std::string reason = OperatorReason(given, condition, covered_until);
      if (!reason.empty()) reasons.push_back(reason);
    }
    int last_used = -1;
    for (int k = 0; k < n;) {
      if (used[size_t(k)] || k < covered_until) {
        if (used[size_t(k)]) last_used = k;
        ++k;
        continue;
      }
      // A stretch of words passed over, cut before each word that begins
      // a part of its own; another statement runs to the stretch's end.
      int end = k + 1;
      const bool statement_word = IsStatementWord(given.Upper(k));
      while (end < n && !used[size_t(end)]) {
        const std::string_view next =
            end + 1 < n ? given.tokens[size_t(end + 1)] : std::string_view();
        if (!statement_word && BeginsPart(given.Upper(end), next)) break;
        ++end;
      }
      reasons.push_back(PartReason(given, k, end, kind, condition, last_used));
      note.words.push_back(given.Span(k, end));
      k = end;
    }
  }
  for (const std::string& reason : statement.NoteReasons) reasons.push_back(reason);
  if (open_quote) {
    const size_t at = parser.OpenQuote();
    reasons.push_back("the quote opened on line " + std::to_string(LineOf(script, at)) +
                      " is never closed, so the rest of the script is one value");
    note.words.push_back({at, script.size()});
  }
  for (const std::string& reason : reasons) AddReason(note, script, parser, i, reason);
  return note;
}

void AddReason(Note& note, std::string_view script, const tSqlParser& parser, int i,
               std::string_view reason) {
  if (note.text.empty()) {
    const TextSpan span = parser.StatementSpan(i);
    note.statement = i + 1;
    note.text = "Note: statement " + std::to_string(i + 1) + " (" +
                FirstWords(script.substr(span.begin, span.end - span.begin)) + "): ";
  } else {
    note.text += "; ";
  }
  note.text += OneLine(reason);  // a note is one line, as a cause line is
}

}  // namespace qv
