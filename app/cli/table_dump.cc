#include "app/cli/table_dump.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "engine/awkline.h"
#include "engine/catalog.h"
#include "engine/sql_parser.h"
#include "engine/table_codec.h"
#include "engine/value_types.h"
#include "platform/text.h"

namespace qv::app {
namespace {

// Gaps in the ids are filled with records that are deleted again, one
// DELETE each; past this many the ids are given anew instead.
constexpr int64_t kMostPlaceholders = 1000;

// Whether `word` comes out of the tokenizer as the one token it is.
bool SurvivesAsWord(const std::string& word) {
  if (word.empty()) return false;
  tSqlParser parser;
  parser.Parse(word);
  return parser.TokenCount() == 1 && parser.Token(0) == word;
}

// What CREATE TABLE writes for a header type name; nullopt for one it
// cannot make. A field without a type gets CHAR, which makes none.
std::optional<std::string> ColumnType(const std::optional<std::string>& type) {
  if (!type) return "CHAR";
  if (*type == "autoinc") return "INT AUTO_INCREMENT";
  if (*type == "integer") return "INT";
  if (*type == "float") return "FLOAT";
  if (*type == "string") return "TEXT";
  if (*type == "datetime") return "TIMESTAMP";
  return std::nullopt;
}

// The INSERT that gives `values` to table `name`, without a column list,
// each value in double quotes followed by a blank.
std::string InsertStatement(const std::string& name,
                            const std::vector<std::string>& values) {
  std::string statement = "INSERT INTO " + name + " VALUES (";
  for (size_t i = 0; i < values.size(); ++i) {
    statement += i > 0 ? ", \"" : " \"";
    statement += values[i];
    statement += "\" ";
  }
  statement += ");";
  return statement;
}

// The values INSERT reads from `statement`, as the runner prepares it for
// INSERT; nullopt when it is not one INSERT into `name`.
std::optional<std::vector<std::string>> ValuesRead(const std::string& statement,
                                                   const std::string& name) {
  tSqlParser script;
  script.Parse(statement);
  if (script.StatementCount() != 1) return std::nullopt;
  tSqlParser tokens;
  script.CopyStatement(0, tokens);
  tokens.JoinCommaLists();
  tokens.StripParens();
  if (tokens.Count() != 5 || tokens.Get(0) != "INSERT" || tokens.Get(2) != name ||
      tokens.Get(3) != "VALUES")
    return std::nullopt;
  const tAwkline pieces(tokens.Get(4), kCommaSet);
  std::vector<std::string> values;
  for (int i = 0; i < pieces.Count(); ++i) values.push_back(StripQuotes(pieces.Get(i)));
  return values;
}

// Why a value cannot be carried, in words, as far as can be told from it.
std::string Why(const std::string& value) {
  if (value.find(',') != std::string::npos) return "a comma always separates two values";
  if (value.find('#') != std::string::npos)
    return "\"#\" starts a comment, inside quotes too";
  if (value.find('"') != std::string::npos) return "a double quote ends a quoted value";
  if (value.find_first_of("\r\n") != std::string::npos) return "it holds a line break";
  return "the tokenizer reads it otherwise";
}

// `value` shown in a problem line.
std::string Shown(const std::string& value) {
  std::string shown = "\"";
  for (const char c : value) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  return shown + "\"";
}

// A whole number as its plain decimal text, or nullopt.
std::optional<int64_t> PlainId(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  if (std::to_string(id) != text) return std::nullopt;
  return id;
}

}  // namespace

std::vector<std::string> DumpTable(const std::string& database, const std::string& file,
                                   const TerminalText& text, std::ostream& out) {
  std::vector<std::string> problems;
  const auto emit = [&](const std::string& statement) {
    out << text.Out(statement) << '\n';
  };
  const std::string name = ListedTableName(file);
  const auto problem = [&](const std::string& what) {
    problems.push_back("table " + name + ": " + what);
  };
  const std::string path = database + file;
  TableScan scan(path);
  const std::vector<std::string> fields = scan.FieldNameTexts();
  const std::vector<std::string> types = scan.FieldTypeTexts();

  // CREATE TABLE: every name must come through the tokenizer as it is.
  if (!SurvivesAsWord(name)) {
    problem("the name cannot be written in a statement; the table is left out");
    return problems;
  }
  std::string create = "CREATE TABLE " + name + " (";
  bool carried = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::optional<std::string> type = ColumnType(
        i < types.size() ? std::optional<std::string>(types[i]) : std::nullopt);
    // CREATE TABLE ends its columns at a word holding PRIMARY, and makes
    // any field whose definition holds AUTO_INCREMENT auto-increment.
    if (!SurvivesAsWord(fields[i]) || fields[i] == "," ||
        Contains(UpperCase(fields[i]), "PRIMARY") ||
        Contains(fields[i], "AUTO_INCREMENT")) {
      problem("the field name " + Shown(fields[i]) +
              " cannot be written in CREATE TABLE");
      carried = false;
    } else if (!type) {
      problem("CREATE TABLE cannot make the type " + Shown(types[i]) + " of field " +
              fields[i]);
      carried = false;
    }
    if (carried) create += (i > 0 ? ", " : "") + fields[i] + " " + *type;
  }
  if (types.size() > fields.size()) {
    problem("CREATE TABLE cannot make the types beyond the last field");
    carried = false;
  }
  if (!carried) {
    problem("the table is left out");
    return problems;
  }
  // A table without fields: the column list is left open, as CREATE
  // TABLE reads it, since a ")" would be taken for a field.
  emit(create + (fields.empty() ? ";" : ");"));
  if (fields.empty()) return problems;

  // The ids of an auto-increment first field are handed out by INSERT
  // from the lastid on, so each gap is filled with a placeholder record
  // that is deleted at the end, and so is the place of a record left out.
  // A first pass tells whether the ids allow it: ascending whole numbers.
  const bool autoinc = !types.empty() && UpperCase(types[0]) == "AUTOINC";
  const std::optional<int32_t> lastid = scan.LastId();
  bool ids_kept = autoinc;
  int64_t count = 0;
  if (autoinc) {
    TableScan ids(path);
    std::optional<int64_t> last;
    while (ids_kept && ids.Next()) {
      const std::optional<int64_t> id =
          ids.Values().empty() ? std::nullopt : PlainId(ids.Values()[0]);
      ids_kept = id && (!last || *id > *last);
      last = id;
      ++count;
    }
    const int64_t top = std::max<int64_t>(lastid.value_or(-1), last.value_or(-1));
    const int64_t gaps = top + 1 - count;
    if (ids_kept && (gaps > kMostPlaceholders || (!lastid && gaps > 0))) ids_kept = false;
    if (!ids_kept && count > 0)
      problem(
          "the ids cannot be kept (they are not ascending whole numbers, or too far "
          "apart); INSERT gives them anew from 0");
  }
  std::vector<ValueKind> kinds;
  for (size_t i = 0; i < fields.size(); ++i)
    kinds.push_back(i < types.size() ? KindOfType(types[i]) : ValueKind::kAny);

  const std::string placeholder =
      InsertStatement(name, std::vector<std::string>(fields.size(), ""));
  std::vector<int64_t> deleted;
  int64_t next = 0;  // the id the next INSERT gives
  const auto fill_to = [&](int64_t id) {
    for (; next < id; ++next) {
      emit(placeholder);
      deleted.push_back(next);
    }
  };
  int64_t number = 0;
  std::vector<std::string> values;
  while (scan.Next()) {
    ++number;
    values.assign(scan.Values().begin(), scan.Values().end());
    values.resize(fields.size());
    const std::string stored_id = values[0];
    std::optional<int64_t> id;
    if (ids_kept) {
      id = PlainId(values[0]);
      // Another program may have changed the table since the first pass.
      if (!id || *id < next)
        throw std::runtime_error("the table changed while it was read");
      fill_to(*id);
    }
    // INSERT gives the record the next id whatever stands here; the id it
    // had is written for the reader.
    if (autoinc) values[0] = id ? std::to_string(*id) : "0";
    const std::string where = "record " + std::to_string(number) +
                              (autoinc ? " (id " + Shown(stored_id) + ")" : "");
    bool fits = true;
    for (size_t i = autoinc ? 1 : 0; i < fields.size(); ++i) {
      if (Readable(kinds[i], values[i])) continue;
      problem(where + ": " + fields[i] + " " + Shown(values[i]) +
              " is refused by INSERT for its type " + types[i]);
      fits = false;
    }
    const std::string statement = InsertStatement(name, values);
    if (fits && ValuesRead(statement, name) != values) {
      // Which values cannot be carried, each tried among plain ones.
      bool named = false;
      for (size_t i = autoinc ? 1 : 0; i < fields.size(); ++i) {
        std::vector<std::string> alone(fields.size(), "0");
        alone[i] = values[i];
        if (ValuesRead(InsertStatement(name, alone), name) == alone) continue;
        problem(where + ": " + fields[i] + " " + Shown(values[i]) +
                " cannot be written in a statement: " + Why(values[i]));
        named = true;
      }
      if (!named)
        problem(where + ": its values cannot be written together in a statement");
      fits = false;
    }
    if (fits) {
      emit(statement);
      ++next;
    } else {
      problem(where + " is left out");
      if (ids_kept) fill_to(*id + 1);
    }
  }
  if (ids_kept && lastid) fill_to(int64_t(*lastid) + 1);
  for (const int64_t id : deleted)
    emit("DELETE FROM " + name + " WHERE " + fields[0] + " = " + std::to_string(id) +
         ";");
  return problems;
}

int DumpTables(Session& session, const std::string& name, std::ostream& out) {
  std::vector<std::string> files;
  try {
    if (name.empty()) {
      files = TableFiles(session.database);
    } else {
      const std::string file = FindTable(session.database, name);
      if (file.empty()) {
        session.Err() << kProgram << "no table " << session.text.Out(name) << " in "
                      << session.database << '\n';
        return kExitRunError;
      }
      files.push_back(file);
    }
  } catch (const std::exception& e) {
    session.Err() << kProgram << session.text.Out(e.what()) << '\n';
    return kExitRunError;
  }
  int status = kExitOk;
  for (const std::string& file : files) {
    try {
      const std::vector<std::string> problems =
          DumpTable(session.database, file, session.text, out);
      for (const std::string& problem : problems) {
        session.Err() << kProgram << ".dump: " << session.text.Out(problem) << '\n';
        status = kExitRunError;
      }
    } catch (const std::exception& e) {
      session.Err() << kProgram << "cannot dump " << session.text.Out(file) << ": "
                    << session.text.Out(e.what()) << '\n';
      status = kExitRunError;
    }
  }
  out.flush();
  return status;
}

}  // namespace qv::app
