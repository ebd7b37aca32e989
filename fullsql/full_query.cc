/*
 * Runs a script of reading SQL statements over a folder's tables through an in-memory SQLite
 * connection and hands the rows of one result to a sink, or to a grid by way of one. Run sets up
 * the connection, prepares every statement and only then steps them in script order, so a script
 * with a statement that fails to prepare gives no rows. The script is held in Latin-1 for the
 * places reported and in UTF-8 for SQLite, with offsets converted between them. The first failure
 * ends the run and is kept in the Outcome, which LogOutcome writes to the log.
 */
#include "fullsql/full_query.h"

#include <sqlite3.h>

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "engine/completion.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "fullsql/table_module.h"
#include "fullsql/text_edge.h"
#include "platform/cancel.h"
#include "platform/text.h"

namespace qv::fullsql {
namespace {

constexpr const char* kOnlyReads = "Error: Full SQL only reads";
constexpr const char* kChangesElsewhere =
    "full SQL only reads, and changes go through the Quorvane dialect";

// The PRAGMAs a read may use: each only tells about the database and
// what it knows, and none takes a setting.
constexpr std::array<std::string_view, 13> kReadingPragmas = {
    "collation_list", "compile_options", "database_list", "foreign_key_list",
    "function_list",  "index_info",      "index_list",    "index_xinfo",
    "module_list",    "pragma_list",     "table_info",    "table_list",
    "table_xinfo"};

// The first words of statements that write or change the schema. SQLite
// refuses some of them on the folder's tables with reasons of its own
// ("table people may not be modified"), and REINDEX of nothing is
// read-only to it; all are refused for the one reason that holds.
constexpr std::array<std::string_view, 12> kWritingWords = {
    "ALTER", "ANALYZE", "ATTACH",  "CREATE",  "DELETE", "DETACH",
    "DROP",  "INSERT",  "REINDEX", "REPLACE", "UPDATE", "VACUUM"};

// What the authorizer refused while a statement was prepared, in words.
struct Refusal {
  std::string what;
};

int Authorize(void* data, int action, const char* arg1, const char* arg2, const char*,
              const char*) {
  auto& refusal = *static_cast<Refusal*>(data);
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (arg2 && SameText(arg2, "load_extension")) {
        refusal.what = "load_extension() would load code into the program";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      for (const std::string_view name : kReadingPragmas)
        if (arg1 && SameText(arg1, name)) return SQLITE_OK;
      refusal.what = std::string("PRAGMA ") + (arg1 ? arg1 : "") +
                     " is none of those a read may use (table_info, table_list, "
                     "function_list, ...)";
      return SQLITE_DENY;
    case SQLITE_UPDATE:
      // Preparing a read of a table-valued PRAGMA function asks this of
      // the schema table, which nothing writes: the connection is
      // defensive, and a statement that would write is refused as such.
      if (arg1 && SameText(arg1, "sqlite_master")) return SQLITE_OK;
      refusal.what = "the statement would change data";
      return SQLITE_DENY;
    case SQLITE_ATTACH:
      refusal.what = "ATTACH would open or make a database file";
      return SQLITE_DENY;
    case SQLITE_DETACH:
      refusal.what = "DETACH changes what the connection holds";
      return SQLITE_DENY;
    default:
      refusal.what = "the statement would change data or the schema";
      return SQLITE_DENY;
  }
}

// A stop asked for (Ctrl+C) interrupts the statement running.
int Progress(void*) {
  // A nonzero return makes the running sqlite3_step end with SQLITE_INTERRUPT, which Step reports
  // as "Run interrupted".
  return CancelRequested() ? 1 : 0;
}

struct Connection {
  sqlite3* db = nullptr;
  // A failed open can still leave a handle that has to be closed, and sqlite3_close_v2 does
  // nothing with a null one.
  ~Connection() { sqlite3_close_v2(db); }
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// From `at` on, the blanks and comments skipped.
size_t SkipBlanksAndComments(std::string_view text, size_t at) {
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
    } else if (text.substr(at, 2) == "--") {
      const size_t lf = text.find('\n', at);
      at = lf == std::string_view::npos ? text.size() : lf + 1;
    } else if (text.substr(at, 2) == "/*") {
      const size_t close = text.find("*/", at + 2);
      // A comment that is never closed runs to the end of the text, as it does in SQLite.
      at = close == std::string_view::npos ? text.size() : close + 2;
    } else {
      break;
    }
  }
  return at;
}

// The end of a statement's text, its ";" and the blanks before it left out.
size_t TrimEnd(std::string_view text, size_t begin, size_t end) {
  while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == ';')) --end;
  return end;
}

// Line and column (from 1) of byte `at`, counting characters of the text.
std::string LineAndColumn(std::string_view text, size_t at) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The word at `at` (or the one character there): what the window selects.
size_t EndOfWord(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && IsWordByte(text[end])) ++end;
  // The cap keeps the end inside the text when `at` is its very end; the range is then empty.
  return end > at ? end : std::min(at + 1, text.size());
}

class Run {
 public:
  // The folder, script and sink are held by reference and must outlive the Run.
  Run(const std::string& folder, const std::string& script, ResultSink& sink)
      : folder_(folder), script_(script), utf8_(Latin1ToUtf8(script)), sink_(sink) {}

  // Meant to be called once, since the outcome is moved out to the caller.
  Outcome Go() {
    if (!Open()) return std::move(outcome_);
    if (Prepare()) Step();
    return std::move(outcome_);
  }

 private:
  struct Statement {
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt{nullptr, sqlite3_finalize};
    size_t begin = 0;  // the statement's text in the Latin-1 script
    size_t end = 0;
    size_t utf8_begin = 0;  // where it begins in utf8_
  };

  bool Open() {
    // ":memory:" is no file name: the connection's one database lives in
    // memory and holds only the folder's virtual tables.
    if (sqlite3_open_v2(":memory:", &connection_.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                        nullptr) != SQLITE_OK) {
      FailSetUp(std::string("cannot open SQLite: ") +
                (connection_.db ? sqlite3_errmsg(connection_.db) : "out of memory"));
      return false;
    }
    sqlite3* db = connection_.db;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    // With no attached databases allowed, this limit backs up the refusal of ATTACH in Authorize.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    try {
      // The folder's tables must be presented before query_only and the authorizer are set,
      // because Authorize refuses actions it does not list, the making of tables among them. Files
      // that could not be read as tables come back in problems_ and do not stop the run.
      problems_ = PresentFolder(db, folder_);
    } catch (const std::exception& e) {
      FailSetUp(e.what());
      return false;
    }
    // From here on nothing may write, whatever the statements say.
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db, Authorize, &refusal_);
    sqlite3_progress_handler(db, 1000, Progress, nullptr);
    return true;
  }

  // No statement is at fault here, so the failure carries no statement number or place.
  void FailSetUp(const std::string& why) {
    Failure failure;
    failure.message = "Error: " + why;
    failure.reason = "full SQL: " + why;
    outcome_.failure = std::move(failure);
  }

  // The statement of the Latin-1 bytes [begin, end) failed: `offset`, when
  // known, is the error's place in the script's UTF-8.
  void Fail(int number, size_t begin, size_t end, std::string message,
            const std::string& why, int offset_in_utf8) {
    Failure failure;
    failure.statement = number;
    failure.message = std::move(message);
    failure.first_words =
        FirstWords(std::string_view(script_).substr(begin, end - begin));
    // The place is first the whole statement and is narrowed to one word when SQLite gave an
    // offset.
    failure.place = {failure.statement, begin, end};
    failure.reason = "full SQL: " + why;
    if (offset_in_utf8 >= 0) {
      const size_t at = Latin1Offset(script_, static_cast<size_t>(offset_in_utf8));
      failure.place.begin = at;
      failure.place.end = EndOfWord(script_, at);
      const std::string near = OneLine(script_.substr(at, 24));
      failure.reason += " (at " + LineAndColumn(script_, at) +
                        (near.empty() ? ")" : ": \"" + near + "\")");
    }
    outcome_.failure = std::move(failure);
  }

  // Prepares every statement; false when one fails or is refused.
  bool Prepare() {
    sqlite3* db = connection_.db;
    size_t at = 0;  // in utf8_
    for (;;) {
      at = SkipBlanksAndComments(utf8_, at);
      if (at >= utf8_.size()) break;
      const char* text = utf8_.c_str() + at;
      const char* next = nullptr;
      sqlite3_stmt* raw = nullptr;
      // Cleared for each statement, so that a text found after the prepare belongs to this one.
      refusal_.what.clear();
      const int rc =
          sqlite3_prepare_v2(db, text, static_cast<int>(utf8_.size() - at), &raw, &next);
      Statement statement;
      // Taking ownership at once means that each return below also finalizes the statement.
      statement.stmt.reset(raw);
      statement.utf8_begin = at;
      const int number = static_cast<int>(statements_.size()) + 1;
      const size_t next_at =
          next ? static_cast<size_t>(next - utf8_.c_str()) : utf8_.size();
      statement.begin = Latin1Offset(script_, at);
      // After a failed prepare the place where SQLite stopped is not used as the end, and the
      // statement reaches to the end of the script. Otherwise "SELECT 1 ; SELECT 2" gives next_at
      // = 10, and trimming the semicolon and the blank makes the first statement [0, 8).
      statement.end =
          TrimEnd(script_, statement.begin,
                  rc == SQLITE_OK ? Latin1Offset(script_, next_at) : script_.size());
      const std::string first_word = FirstWord(statement);
      bool writes = false;
      for (const std::string_view word : kWritingWords) writes |= first_word == word;
      // Tested before rc, so a statement opening with a writing word gets the read-only message
      // even when SQLite failed it for another reason. sqlite3_stmt_readonly is asked only when
      // there is a statement, as raw is null after an error or for blank text.
      if (writes || (rc == SQLITE_OK && raw && !sqlite3_stmt_readonly(raw))) {
        Fail(number, statement.begin, statement.end, kOnlyReads,
             first_word + " would write; " + kChangesElsewhere, -1);
        return false;
      }
      if (rc != SQLITE_OK) {
        // A text here means Authorize denied something. SQLite's own message would only say that
        // it was not authorized, so the recorded reason is shown instead.
        if (!refusal_.what.empty()) {
          Fail(number, statement.begin, statement.end, kOnlyReads,
               refusal_.what + "; " + kChangesElsewhere, -1);
          return false;
        }
        const std::string message = ToLatin1(sqlite3_errmsg(db));
        std::string why = message;
        // Read before any other call on the connection, which could replace the error it belongs
        // to.
        const int offset = sqlite3_error_offset(db);
        ExplainMissingTable(message, why);
        // SQLite counts the offset from the text it was given, so `at` is added to make it an
        // offset into the whole of utf8_. A negative offset means the error has no known place.
        Fail(number, statement.begin, statement.end, "Error: " + message, why,
             offset >= 0 ? static_cast<int>(at) + offset : -1);
        return false;
      }
      if (!raw) break;  // only blanks and comments were left
      statements_.push_back(std::move(statement));
      at = next_at;
    }
    outcome_.statements = static_cast<int>(statements_.size());
    return true;
  }

  std::string FirstWord(const Statement& statement) const {
    size_t end = statement.begin;
    while (end < statement.end && IsWordByte(script_[end])) ++end;
    return UpperCase(
        std::string_view(script_).substr(statement.begin, end - statement.begin));
  }

  // "no such table: x" for a table file whose header could not be read
  // says why it is not there.
  void ExplainMissingTable(const std::string& message, std::string& why) const {
    constexpr std::string_view kNoSuchTable = "no such table: ";
    if (!message.starts_with(kNoSuchTable)) return;
    std::string name = message.substr(kNoSuchTable.size());
    // SQLite repeats a schema prefix the statement used: "main.people" is looked up as "people".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
      name = name.substr(dot + 1);
    for (const auto& [table, problem] : problems_)
      if (SameText(table, name)) {
        why += "; " + table +
               ".xml is in the folder, but cannot be read as a table: " + problem;
        return;
      }
    // Reached when no unreadable file explains the name; the cause then reads "no such table:
    // people in" and the folder.
    why += " in " + folder_;
  }

  void Step() {
    // Only one result reaches the sink. For "SELECT 1; SELECT 2; BEGIN" it is index 1, since BEGIN
    // has no columns. Earlier results are still stepped to their end, so their errors are
    // reported, but their rows are dropped. With -1 left, the sink is never called.
    int result = -1;  // the last statement that gives columns
    for (size_t i = 0; i < statements_.size(); ++i)
      if (sqlite3_column_count(statements_[i].stmt.get()) > 0)
        result = static_cast<int>(i);
    for (size_t i = 0; i < statements_.size(); ++i) {
      sqlite3_stmt* stmt = statements_[i].stmt.get();
      const bool gives = static_cast<int>(i) == result;
      // Begun before the first step, so a result without rows still gives its column names.
      if (gives) BeginResult(stmt);
      int rc;
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (gives) GiveRow(stmt);
      if (rc != SQLITE_DONE) {
        // A stop that was asked for is reported as an interruption even when the step ended with a
        // different error code.
        const bool interrupted = rc == SQLITE_INTERRUPT || CancelRequested();
        const std::string message =
            interrupted ? "Run interrupted" : ToLatin1(sqlite3_errmsg(connection_.db));
        const int offset = sqlite3_error_offset(connection_.db);
        // The offset of a step error also counts from the statement's own text, which is why
        // utf8_begin was kept.
        const Statement& failed = statements_[i];
        Fail(static_cast<int>(i) + 1, failed.begin, failed.end, "Error: " + message,
             message, offset >= 0 ? offset + static_cast<int>(failed.utf8_begin) : -1);
        return;
      }
    }
  }

  void BeginResult(sqlite3_stmt* stmt) {
    const int count = sqlite3_column_count(stmt);
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (int c = 0; c < count; ++c) {
      const char* given = sqlite3_column_name(stmt, c);
      // A column without a name is called by its position, from 1.
      std::string base =
          given && *given ? ToLatin1(given) : "column " + std::to_string(c + 1);
      std::string name = base;
      // Names are made unique ignoring case, counting up from the given name: id, ID, id become
      // id, ID:1, id:2. The third tries id:1 first, which ID:1 has already taken.
      for (int n = 1; !taken.insert(UpperCase(name)).second; ++n)
        name = base + ":" + std::to_string(n);
      names.push_back(std::move(name));
    }
    // Both lists are sized once and refilled for each row, so a sink has to copy what it wants to
    // keep.
    values_.assign(static_cast<size_t>(count), std::string());
    types_.assign(static_cast<size_t>(count), CellType::kText);
    sink_.Begin(names);
  }

  void GiveRow(sqlite3_stmt* stmt) {
    for (size_t c = 0; c < values_.size(); ++c) {
      const int column = static_cast<int>(c);
      const char* text = nullptr;
      // The type is asked before any value is fetched, because fetching as text may convert the
      // value and leave its type undefined.
      switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
          types_[c] = CellType::kNull;
          values_[c].clear();
          continue;
        case SQLITE_INTEGER:
          types_[c] = CellType::kInteger;
          values_[c] = std::to_string(sqlite3_column_int64(stmt, column));
          continue;
        case SQLITE_FLOAT:
          types_[c] = CellType::kReal;
          // SQLite's own text of the number is kept: 1.5 stays "1.5", where std::to_string would
          // give "1.500000".
          text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
          values_[c] = text ? text : "";
          continue;
        case SQLITE_BLOB: {
          types_[c] = CellType::kText;
          // A blob's bytes are passed on unchanged, without the conversion to Latin-1 that text
          // gets. SQLite returns a null pointer for a blob of length zero, which gives an empty
          // value.
          const void* bytes = sqlite3_column_blob(stmt, column);
          values_[c].assign(
              static_cast<const char*>(bytes),
              bytes ? static_cast<size_t>(sqlite3_column_bytes(stmt, column)) : 0);
          continue;
        }
        default: {
          types_[c] = CellType::kText;
          text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
          // Asked after sqlite3_column_text, so that it counts the bytes of the UTF-8 form just
          // fetched. Taking the length from here also keeps text that holds a zero byte whole.
          const int size = sqlite3_column_bytes(stmt, column);
          values_[c] = ToLatin1(std::string_view(text ? text : "", text ? size : 0));
        }
      }
    }
    ++outcome_.rows;
    sink_.Row(values_, types_);
  }

  const std::string& folder_;
  const std::string& script_;
  const std::string utf8_;
  ResultSink& sink_;
  // Declared before statements_, so it is destroyed after them and the statements are finalized
  // before the connection closes.
  Connection connection_;
  Refusal refusal_;
  std::map<std::string, std::string> problems_;
  std::vector<Statement> statements_;
  std::vector<std::string> values_;
  std::vector<CellType> types_;
  Outcome outcome_;
};

}  // namespace

Outcome RunFullSql(const std::string& folder, const std::string& script,
                   ResultSink& sink) {
  return Run(folder, script, sink).Go();
}

}  // namespace qv::fullsql

namespace qv::fullsql {

void LogOutcome(TLogFile& log, const Outcome& outcome) {
  if (const auto& failure = outcome.failure) {
    // The statement is set just for this one error and taken back below, so that later log lines
    // are not tied to it.
    log.SetStatement(failure->statement, failure->first_words);
    log.LogError(failure->message, failure->reason);
    log.SetStatement(0, "");
    return;
  }
  log.Add("Full SQL read: " + std::to_string(outcome.rows) +
          (outcome.rows == 1 ? " record" : " records"));
}

namespace {

// Lays a result out in the grid's flat list of items, the column names as row 0 and each record
// after it. types_ has no entries for the names: with 3 columns, the second value of the first
// record is item 4 of the grid but types_[1].
class GridSink : public ResultSink {
 public:
  explicit GridSink(TStrGrid& grid) : grid_(grid) {}
  void Begin(const std::vector<std::string>& names) override {
    grid_.Clear();
    grid_.ColCount = static_cast<int32_t>(names.size());
    // The row of names is counted, so RowCount is one more than the number of records.
    grid_.RowCount = 1;
    for (const std::string& name : names) grid_.StringList::Add(name);
    types_.clear();
  }
  void Row(const std::vector<std::string>& values,
           const std::vector<CellType>& types) override {
    for (const std::string& value : values) grid_.StringList::Add(value);
    types_.insert(types_.end(), types.begin(), types.end());
    ++grid_.RowCount;
  }
  std::vector<CellType> types_;

 private:
  TStrGrid& grid_;
};

}  // namespace

// Returns one type for each value below the row of names, row by row, or an empty list on failure.
// A script in which no statement gives columns also returns an empty list, and the sink then
// leaves the grid as it was.
std::vector<CellType> RunFullSqlIntoGrid(TStrGrid& grid, const std::string& script) {
  GridSink sink(grid);
  const Outcome outcome = RunFullSql(grid.DataBasePath, script, sink);
  TLogFile& log = CurrentLog();
  // Logged before the failure branch, which takes its message from the log's LastError.
  LogOutcome(log, outcome);
  if (outcome.failure) {
    grid.SetMessage(log.LastError);
    grid.FirstFailure = outcome.failure->place;
    grid.FirstFailureError = outcome.failure->message;
    return {};
  }
  return std::move(sink.types_);
}

}  // namespace qv::fullsql
