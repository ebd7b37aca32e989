/*
 * Turns an edited result row into UPDATE statements, through three calls that share nothing but
 * the EditableResult. EditableSource parses the script, ties the result's columns to the table's
 * fields and fills that struct, which the other two take. FindRecordById scans the table file for
 * the id, while BuildRecordEdit works on text alone and parses each statement again before
 * accepting it. Refusals come back as an empty optional or a text, and errors thrown while a table
 * is described or scanned are turned into these.
 */
#include "engine/record_edit.h"

#include <unordered_map>

#include "engine/awkline.h"
#include "engine/catalog.h"
#include "engine/sql_parser.h"
#include "engine/table_codec.h"
#include "engine/table_position.h"
#include "engine/value_types.h"
#include "engine/whole_number.h"
#include "platform/text.h"

namespace qv {

namespace {

constexpr char kBetween[] = ";\r\n";

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Turns StrToInt's exception into no value, so that one unreadable id in a table does not end the
// scan.
std::optional<int32_t> WholeNumber(std::string_view text) {
  try {
    return StrToInt(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A piece of the keyword list is upper-cased and, in a condition, ends it.
bool KeywordPiece(const std::string& name) {
  return Contains(kKeywordList, UpperCase(name));
}

// Why `value` of field `field` cannot be carried by a statement or held
// by a table; empty when it can.
std::string UncarriedValue(const std::string& field, const std::string& value) {
  const std::string of = "the value of " + field + " holds ";
  if (value.find('"') != std::string::npos)
    return of + "a double quote, which no statement can carry";
  if (value.find('#') != std::string::npos)
    return of + "\"#\", which starts a comment even inside quotes";
  if (value.find('<') != std::string::npos)
    return of + "\"<\", which a table cannot hold";
  if (value.find('\r') != std::string::npos || value.find('\n') != std::string::npos)
    return of + "a line break, which a table cannot hold";
  return "";
}

// The value must hold no double quote, which UncarriedValue rules out first. For example, it's has
// a single quote and so goes in double quotes.
std::string Quoted(const std::string& value) {
  const CharSet delimiters = DefaultDelimiters();
  bool single = value.find('\'') == std::string::npos;
  for (char c : value)
    if (delimiters.Contains(c)) single = false;
  const char quote = single ? '\'' : '"';
  return quote + value + quote;
}

// Whether the tokenizer reads `statement` as the UPDATE it was made as.
bool ReadsBack(const std::string& statement, const std::string& table,
               const std::string& field, const std::string& value,
               const std::string& id_field, const std::string& id) {
  tSqlParser parser;
  parser.Parse(statement);
  // UPDATE t SET f = 'v' WHERE id = 5 makes tokens 0 to 9. A name or value that the tokenizer
  // splits changes the count.
  if (parser.StatementCount() != 1 || parser.StatementTokenCount(0) != 10) return false;
  auto token = [&](int k) { return parser.StatementToken(0, k); };
  return token(0) == "UPDATE" && SameText(token(1), table) && token(2) == "SET" &&
         SameText(token(3), field) && token(4) == "=" && StripQuotes(token(5)) == value &&
         token(6) == "WHERE" && SameText(token(7), id_field) && token(8) == "=" &&
         token(9) == id;
}

}  // namespace

std::optional<EditableResult> EditableSource(const std::string& folder,
                                             const std::string& script, int columns) {
  tSqlParser parser;
  parser.Parse(script);
  const int last = parser.StatementCount() - 1;
  if (last < 0) return std::nullopt;
  tSqlParser tokens;
  // ReshapeForRun gets this copy, so that parser can still give the statement's span in the script
  // at the end.
  parser.CopyStatement(last, tokens);
  if (tokens.Empty() || tokens.Get(0) != "SELECT") return std::nullopt;
  ReshapeForRun(tokens);
  const int at = TableNamePosition(tokens);
  // Token 0 is SELECT, so the table name stands at 1 or later; token 1 is read below as the column
  // list.
  if (at < 1 || at >= tokens.Count() || tokens.Count() < 2) return std::nullopt;

  EditableResult source;
  try {
    source.file = FindTable(folder, tokens.Get(at));
    if (source.file.empty()) return std::nullopt;
    TableInfo info = DescribeTable(folder, source.file, false);
    source.table = info.name;
    source.fields = std::move(info.fields);
    source.types = std::move(info.types);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (source.fields.empty() || source.types.empty() ||
      !SameText(source.types[0], "autoinc"))
    return std::nullopt;

  // The result's columns, as SELECT makes them: every field for "*", else
  // the listed names, each the last field of that name.
  std::vector<int> column_fields;
  if (tokens.Get(1) == "*") {
    for (int i = 0; i < static_cast<int>(source.fields.size()); ++i)
      column_fields.push_back(i);
  } else {
    // With fields id, name, NAME the map ends with ID at 0 and NAME at 2, a later field
    // overwriting an earlier one.
    std::unordered_map<std::string, int> last_field;
    for (int i = 0; i < static_cast<int>(source.fields.size()); ++i)
      last_field[UpperCase(source.fields[static_cast<size_t>(i)])] = i;
    tAwkline names(tokens.Get(1), kCommaSet);
    for (int j = 0; j < names.Count(); ++j) {
      const auto field = last_field.find(UpperCase(names.Get(j)));
      // An unknown name keeps its place as -1, so the columns after it stay aligned with the
      // result's.
      column_fields.push_back(field == last_field.end() ? -1 : field->second);
    }
  }
  if (static_cast<int>(column_fields.size()) != columns) return std::nullopt;
  // The first column showing field 0 wins: for "name, id" over fields id, name, column_fields is
  // 1, 0 and id_column becomes 1.
  for (int j = 0; j < columns && source.id_column < 0; ++j)
    if (column_fields[static_cast<size_t>(j)] == 0) source.id_column = j;
  if (source.id_column < 0) return std::nullopt;

  const TextSpan span = parser.StatementSpan(last);
  source.select_text = script.substr(span.begin, span.end - span.begin);
  return source;
}

RecordLookup FindRecordById(const std::string& folder, const EditableResult& source,
                            const std::string& id) {
  RecordLookup lookup;
  const std::optional<int32_t> wanted = WholeNumber(id);
  if (!wanted) {
    lookup.fault = "the id \"" + id + "\" is not a whole number";
    return lookup;
  }
  // The scan goes on after a match, because duplicates must be counted before the record may be
  // edited.
  int found = 0;
  try {
    TableScan scan(folder + source.file);
    while (scan.Next()) {
      const std::vector<std::string_view>& values = scan.Values();
      // Ids are compared as numbers, not as text. An unreadable one gives no value, which never
      // equals wanted, so its record is skipped.
      if (values.empty() || WholeNumber(values[0]) != wanted) continue;
      if (++found == 1) {
        lookup.values.assign(values.begin(), values.end());
        // A short record is padded with empty values and a long one cut, to keep one value per
        // field.
        lookup.values.resize(source.fields.size());
      }
    }
  } catch (const std::exception& e) {
    // A match may have been stored before the scan failed; it goes, so that values never accompany
    // a fault.
    lookup.values.clear();
    lookup.fault = e.what();
    return lookup;
  }
  if (found != 1) {
    lookup.values.clear();
    lookup.fault = found == 0 ? "no record of " + source.table + " has the id " + id
                              : std::to_string(found) + " records of " + source.table +
                                    " have the id " + id + ": an UPDATE would change all";
  }
  return lookup;
}

RecordEdit BuildRecordEdit(const EditableResult& source, const std::string& id,
                           const std::vector<std::pair<int, std::string>>& changes) {
  RecordEdit edit;
  // Throws when source has no fields; EditableSource returns no such source.
  const std::string& id_field = source.fields.at(0);
  if (!IsDigits(id)) {
    edit.refusal = "the id \"" + id + "\" cannot be written in a condition";
    return edit;
  }
  if (KeywordPiece(id_field)) {
    edit.refusal = "the id field " + id_field +
                   " is a piece of a keyword, and would end the WHERE condition";
    return edit;
  }
  // Kept apart from edit.script, so that a refusal at a later change discards the statements
  // already built.
  std::string script;
  for (const auto& [field_index, value] : changes) {
    // Index 0 is the id field; an index outside the fields is refused with the same text.
    if (field_index <= 0 || field_index >= static_cast<int>(source.fields.size())) {
      edit.refusal = "the id itself is not changed here";
      return edit;
    }
    const std::string& field = source.fields[static_cast<size_t>(field_index)];
    std::string reason = UncarriedValue(field, value);
    // The type is checked only where the table gives one, since types may be shorter than fields.
    if (reason.empty() && static_cast<size_t>(field_index) < source.types.size())
      reason =
          UnreadableValue(value, field, source.types[static_cast<size_t>(field_index)]);
    if (!reason.empty()) {
      edit.refusal = reason;
      return edit;
    }
    const std::string statement = "UPDATE " + source.table + " SET " + field + " = " +
                                  Quoted(value) + " WHERE " + id_field + " = " + id;
    // Catches what the checks on the value do not look at, such as a table or field name that
    // splits into several tokens.
    if (!ReadsBack(statement, source.table, field, value, id_field, id)) {
      edit.refusal = "the statement that sets " + field + " would not be read as written";
      return edit;
    }
    script += statement + kBetween;
  }
  // Without changes both script and refusal stay empty, and the SELECT is not added alone.
  if (script.empty()) return edit;
  edit.script = script + source.select_text;
  return edit;
}

}  // namespace qv
