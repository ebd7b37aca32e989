// Running a script of SQLite's SQL over the tables of a database folder,
// for reading only. Each run opens a connection to an in-memory database
// that holds nothing but the folder's tables (fullsql/table_module.h), so
// no database file is made anywhere, and closes it at the end.
//
// Only reading statements run: each statement is prepared, and refused
// unless SQLite reports it read-only; an authorizer also refuses ATTACH,
// writes and every PRAGMA but a few that only read, so no file can be
// made or changed through the SQL text. The whole script is prepared
// before any of it runs, so a refused or mistyped statement anywhere runs
// none. The statements then run in order, and the last one that gives
// columns gives the result.
//
// Text on this side is the engine's Latin-1, the script and the result
// alike; the turn into and out of SQLite's UTF-8 is made here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/cause.h"

namespace qv {
class TLogFile;
class TStrGrid;
}  // namespace qv

namespace qv::fullsql {

// What a result value is, as SQLite typed it. A blob is given as its
// bytes, as text.
enum class CellType : uint8_t { kText, kInteger, kReal, kNull };

// Where a run's result goes: the column titles once, then the rows.
class ResultSink {
 public:
  virtual ~ResultSink() = default;
  // The titles as SQLite names the columns, made to differ: a repeated
  // one (two tables' "id" in a join) gets ":1", ":2", ... after it, and
  // an empty one is "column N".
  virtual void Begin(const std::vector<std::string>& names) = 0;
  // One value per title: integers in decimal, reals as SQLite writes them
  // (15 significant digits), null as empty text.
  virtual void Row(const std::vector<std::string>& values,
                   const std::vector<CellType>& types) = 0;
};

// Why a run failed.
struct Failure {
  // For LastError: "Error: " and SQLite's message, or the refusal.
  std::string message;
  // For the cause line: what went wrong and where, in plain words.
  std::string reason;
  // The statement (from 1; 0 when the folder itself failed), its first
  // words, and the place in the script to show: the word SQLite names as
  // the error's place, else the whole statement; bytes [begin, end).
  int statement = 0;
  std::string first_words;
  FailedStatement place;
};

// What a run gave.
struct Outcome {
  std::optional<Failure> failure;
  int64_t rows = 0;    // rows given to the sink
  int statements = 0;  // statements of the script
};

// Runs `script` against `folder` (ending in "/"). Ctrl+C (a cancel
// request) stops it with the failure "interrupted".
Outcome RunFullSql(const std::string& folder, const std::string& script,
                   ResultSink& sink);

// Puts a run's outcome into `log`: the cause line and the error of a
// failure (LastError set), or one line saying what the read gave.
void LogOutcome(TLogFile& log, const Outcome& outcome);

// The script run into `grid` as a run of the dialect leaves it, so that
// everything that shows a result grid shows this one: row 0 the titles,
// then the rows; on failure the message grid of LastError, with
// FirstFailure and FirstFailureError set. Reads grid.DataBasePath and
// reports to CurrentLog(). Returns the cell types of the data rows, row
// by row.
std::vector<CellType> RunFullSqlIntoGrid(TStrGrid& grid, const std::string& script);

}  // namespace qv::fullsql
