#include "engine/completion.h"

#include <set>

#include "engine/sql_parser.h"
#include "engine/table_position.h"
#include "platform/text.h"

namespace qv {

namespace {

// Whether the cursor lies in a comment or between quotes, by the
// tokenizer's rules: a "#" starts a comment that the line's end ends, in
// quotes too (comments go first), and outside comments a quote character
// opens what the same character closes.
bool InCommentOrQuotes(std::string_view script, std::size_t cursor) {
  bool comment = false;
  char quote = 0;
  for (std::size_t i = 0; i < cursor; ++i) {
    const char c = script[i];
    if (comment) {
      if (c == '\n') comment = false;
    } else if (c == '#') {
      comment = true;
    } else if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return comment || quote;
}

// The token that names the table of the statement under the cursor.
std::string TableAt(std::string_view script, std::size_t cursor) {
  tSqlParser parser;
  parser.Parse(std::string(script));
  // The statement whose text begins last at or before the cursor; an
  // empty statement's span lies just after its ";".
  int statement = -1;
  for (int i = 0; i < parser.StatementCount(); ++i)
    if (parser.StatementSpan(i).begin <= cursor) statement = i;
  if (statement < 0) return "";
  // A ";" after the statement's last token and before the cursor (the
  // last one of a script, which the tokenizer drops) begins another.
  const TextSpan span = parser.StatementSpan(statement);
  for (std::size_t i = span.end; i < cursor; ++i)
    if (script[i] == ';' && !InCommentOrQuotes(script, i)) return "";
  tSqlParser tokens;
  parser.CopyStatement(statement, tokens);
  ReshapeForRun(tokens);
  const int at = TableNamePosition(tokens);
  return at >= 0 && at < tokens.Count() ? tokens.Get(at) : "";
}

bool BeginsWith(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && SameText(word.substr(0, prefix.size()), prefix);
}

}  // namespace

bool IsWordByte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         u == '_' || u >= 128;
}

CompletionPlace CompletionAt(std::string_view script, std::size_t cursor) {
  if (cursor > script.size()) cursor = script.size();
  CompletionPlace place;
  place.begin = cursor;
  while (place.begin > 0 && IsWordByte(script[place.begin - 1])) --place.begin;
  place.prefix = std::string(script.substr(place.begin, cursor - place.begin));
  place.quiet = InCommentOrQuotes(script, cursor);
  if (!place.quiet) place.table = TableAt(script, cursor);
  return place;
}

std::vector<std::string> DialectKeywords() {
  std::vector<std::string> words;
  const std::string_view list = kKeywordList;
  for (std::size_t begin = 0; begin <= list.size();) {
    std::size_t end = list.find(',', begin);
    if (end == std::string_view::npos) end = list.size();
    words.emplace_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return words;
}

std::vector<Completion> Completions(const std::vector<TableInfo>& tables,
                                    const CompletionPlace& place) {
  std::vector<Completion> out;
  if (place.quiet) return out;
  std::set<std::string> offered;  // upper-cased
  auto offer = [&](const std::string& word, CompletionKind kind, std::string detail) {
    if (word.empty() || !BeginsWith(word, place.prefix)) return;
    if (!offered.insert(UpperCase(word)).second) return;
    out.push_back({word, kind, std::move(detail)});
  };
  if (!place.table.empty()) {
    for (const TableInfo& table : tables) {
      if (!SameText(table.name, place.table)) continue;
      for (std::size_t i = 0; i < table.fields.size(); ++i)
        offer(table.fields[i], CompletionKind::kField,
              i < table.types.size() ? table.types[i] : "");
      break;
    }
  }
  for (const TableInfo& table : tables) offer(table.name, CompletionKind::kTable, "");
  for (const std::string& keyword : DialectKeywords())
    offer(keyword, CompletionKind::kKeyword, "");
  return out;
}

std::vector<Completion> FolderCompletions(const std::string& folder,
                                          std::string_view script, std::size_t cursor) {
  const CompletionPlace place = CompletionAt(script, cursor);
  std::vector<TableInfo> tables;
  if (!place.quiet && !folder.empty()) {
    try {
      tables = ListTables(folder, false);
    } catch (const std::exception&) {
      // A folder that cannot be listed still has the keywords.
    }
  }
  return Completions(tables, place);
}

}  // namespace qv
