// TStrGrid is both the engine's unit of work and its result format. Its
// items are the cells of a table of text, row by row, row 0 the column
// titles; beside the cells it carries what one statement needs while it
// runs. A script grid runs a whole script (Execute) by running each
// statement in a fresh statement grid (RunStatement) and taking over the
// statement grids' cells.
//
// The operations are spread over several files by concern: the runner
// (str_grid.cc), the table file operations over the grid's header fields
// (grid_header.cc, forwarding to the codec of engine/table_codec.h), the
// backup step and rewrite pass (rewrite_pass.cc), and one file per
// statement executor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cause.h"
#include "engine/column_map.h"
#include "engine/eval.h"
#include "engine/sql_parser.h"
#include "engine/statement_notes.h"
#include "engine/table_codec.h"
#include "engine/table_files.h"
#include "platform/file_system.h"
#include "platform/string_list.h"
#include "platform/text_file.h"

namespace qv {

class FolderLock;

class TStrGrid : public StringList {
 public:
  TStrGrid();
  ~TStrGrid() override;

  // ---- Runner and cells -------------------------------------------------

  // Runs the whole script. Errors no executor handles (a missing token
  // position, a folder that cannot be listed) end the run and propagate.
  void Execute(const std::string& script);
  // Runs the one statement held in Parser (statement grid only).
  void RunStatement();
  // Takes over the cells of a statement grid (see str_grid.cc for how the
  // shape of a script of several statements is formed).
  void AppendGrid(const TStrGrid* other);
  // The entry of DataBasePath whose name equals `name` with a-z case
  // ignored, as the folder spells it; empty when none. Raises InOutError
  // when the folder cannot be listed. Never changes the current directory.
  std::string FindTableFile(const std::string& name) const;
  // Makes this a message grid: "Result", the message, "".
  void SetMessage(const std::string& message);
  // The outcome most executors end with: the message grid of LastError,
  // or, when it is empty, "Command finished succesfully" (also logged).
  void FinishStatement();

  const std::string& Cell(int col, int row) const;
  int32_t RowObject(int row) const;
  void SetRowObject(int row, int32_t tag);
  void DeleteRow(int row);
  // The row whose first cell carries `tag`, or -1 (also when ColCount is 0).
  int IndexOfObject(int32_t tag) const override;
  // True for the exact shape SetMessage leaves.
  bool IsMessageGrid() const;

  // ---- Table file codec -------------------------------------------------
  // The grid's own header fields through the codec (engine/table_codec.h).

  using LineKinds = qv::LineKinds;
  using RecordBlock = qv::RecordBlock;

  // The header line for FieldNames, FieldTypes and NextId (no line end).
  std::string BuildHeaderLine() const {
    return qv::BuildHeaderLine(FieldNames, FieldTypes, NextId);
  }
  // Appends to FieldNames, UpperFieldNames and FieldTypes, sets ColCount
  // and RowCount (1) and, when there is a lastid attribute, NextId (lastid
  // + 1), as qv::ParseHeaderLine reads the line; returns whether there was
  // a lastid. What it raises, it raises with the header fields filled in
  // as far as the read got.
  bool ParseHeaderLine(const std::string& line);
  static std::string StripQuotes(std::string_view value) {
    return qv::StripQuotes(value);
  }
  static LineKinds ClassifyLine(std::string_view line) { return qv::ClassifyLine(line); }
  // The record blocks of the grid's table, ColCount fields each.
  RecordBlock ReadRecordBlock(TextReader& source, std::string& line) const {
    return qv::ReadRecordBlock(source, line, ColCount);
  }
  void ReadRecordBlock(TextReader& source, std::string_view line, StringList& values,
                       std::string* raw) const {
    qv::ReadRecordBlock(source, line, ColCount, values, raw);
  }
  size_t ReadPlainBlock(std::string_view bytes, StringList& values) const {
    return qv::ReadPlainBlock(bytes, ColCount, values);
  }
  size_t ReadPlainBlock(std::string_view bytes,
                        std::vector<std::string_view>& values) const {
    return qv::ReadPlainBlock(bytes, ColCount, values);
  }
  static void WriteRecordBlock(TextWriter& target, const StringList& values) {
    qv::WriteRecordBlock(target, values);
  }
  static void BuildRecordBlock(const StringList& values, std::string& block) {
    qv::BuildRecordBlock(values, block);
  }
  static void WriteRecordBlock(TextWriter& target, const StringList& values,
                               std::string& block) {
    qv::WriteRecordBlock(target, values, block);
  }

  // ---- Backup step and rewrite pass ---------------------------------------

  // DROP TABLE's backup step: moves the table file to TableFile + ".bak",
  // replacing the old backup in one rename, and sets BackupFile. Returns
  // false, BackupFile left empty and both files as they were, when the
  // move cannot be made.
  bool BackupStep();

  // Handles one line read from the table, a view into the reader's
  // buffer: returns true when it wrote what the line needs itself, false
  // to have the pass copy the line unchanged. It may read further lines
  // from `source` (a record block), and then returns true; it may keep
  // lines it read for copying (TextReader::Mark, KeepMarked). Anything it
  // throws fails the pass.
  using LineHandler = std::function<bool(const std::string_view& line, TextReader& source,
                                         TextWriter& target)>;

  // The rewrite pass shared by INSERT, DELETE and UPDATE: every line of the
  // table through `handle` into a new table file, which replaces the table
  // once it is on disk, the old table becoming TableFile + ".bak" just
  // before. Returns true when the new table file is in place. On failure
  // it logs "Error: Finding table" and leaves the table file and the old
  // backup exactly as they were, BackupFile empty; only when the last
  // rename fails is the backup made (a second name or a copy of the table)
  // and BackupFile set. `finish`, when given, runs once every line has
  // been handled; what it throws fails the pass too.
  //
  // A change that only adds record blocks before the closing line also
  // gives `append`: for a table provably in the written layout the pass
  // then takes the short way (engine/append_clone.h), with the same bytes,
  // backup, checks and failures, and `handle` and `finish` are not used.
  // Raised by a step of a pass (a handler, `finish`, an append step) to
  // give the pass up without a word: what the pass made is removed,
  // nothing is logged, and this goes on to the caller, who knows why.
  class PassAbandoned : public std::exception {
   public:
    const char* what() const noexcept override { return "the pass was given up"; }
  };
  struct AppendSteps {
    // The header line to write back for the one read (without line ends).
    std::function<std::string(std::string_view header)> header;
    // Writes the new record blocks, each line ended by CR LF; returns
    // whether they keep the table in the written layout.
    std::function<bool(TextWriter& target)> blocks;
  };
  bool RewritePass(const LineHandler& handle, const std::function<void()>& finish = {},
                   const AppendSteps* append = nullptr);

  // ---- Statement executors ------------------------------------------------

  void ExecCreate();
  void ExecDrop();
  void ExecInsert();
  void ExecSelect();
  void ExecDelete();
  void ExecUpdate();

  // CREATE TABLE: column definitions from the tokens after the fourth.
  void ParseColumnDefinitions();
  void AddColumn(const StringList& definition);

  // INSERT: glues the comma lists and drops the parentheses, so that the
  // statement reads by position; its first three words are used.
  void ReshapeInsert();
  // INSERT: the value for field `index` (the last listed value mapped to it).
  std::string ValueFor(int index) const;
  // Reads the statement's values into ValueList and Columns, logging
  // "Error: Definition of values" when a token or piece is missing (what
  // was gathered by then stays).
  void InsertValuesStep();
  // The same, raising ListIndexError instead of logging.
  void ReadInsertValues();
  // INSERT's notes on its values, once the values step has run: the
  // values beyond the table's fields (`pieces`, the VALUES form), and the
  // values of the listed fields `names` that reach no field or another one,
  // and the listed fields that get none.
  void NoteExtraValues(const StringList& pieces);
  void NoteListedValues(const StringList& names);
  // The values of the new record, one per field, once the header has been
  // read and the values step has run.
  void NewRecordValues(StringList& record) const;
  // The result of an INSERT that wrote its record: the id for a table
  // whose first field is auto-increment, else the success message or
  // LastError.
  std::string InsertResult() const;

  // INSERT and UPDATE: why a value the statement would store is one its
  // field's type cannot read, from the table's header as it stands; empty
  // when every value may be stored, and when the header cannot be read,
  // which the statement's own pass then meets and reports.
  std::string InsertValueFault() const;
  std::string UpdateValueFault() const;
  // Refuses the statement, before any file is touched, when `reason` is
  // not empty: logs it as the cause of "Error: Definition of values" and
  // leaves that message grid. Returns whether it refused.
  bool RefuseValue(const std::string& reason);

  // WHERE: builds the statement's condition from the tokens after WHERE;
  // nullptr when the statement has none.
  std::unique_ptr<tEval> BuildCondition() const;
  // Marks the tokens of the condition that the WHERE test reads as used:
  // WHERE, the field, the operator and the value.
  void UseCondition() const;
  // True without a condition; otherwise the condition's test of `values`.
  bool RecordMatches(const StringList& values);
  bool RecordMatches(const std::vector<std::string_view>& values);

  // SELECT steps.
  void ProjectHeader(const std::string& line);
  void ProjectRecord(TextReader& source, std::string& line);
  void SortRows();
  // Notes that record blocks follow the last one SELECT reads.
  void NoteRecordsLeftOut();
  void ResolveOrderType();
  void RenameColumns();
  static int32_t CompareRows(const StringList& a, const StringList& b);

  // DELETE and UPDATE steps.
  void ChangeHeaderStep(const std::string& line);
  void DeleteRecord(std::string_view line, TextReader& source, TextWriter& target);
  void UpdateRecord(std::string_view line, TextReader& source, TextWriter& target);

  // ---- State --------------------------------------------------------------

  int32_t RowCount = 0;
  int32_t ColCount = 0;
  std::string DataBasePath;  // ends in "/"; file paths are it + a file name
  std::string TableFile;     // file name only, e.g. person.xml
  std::string GivenTable;    // the table name as the statement gave it
  std::string BackupFile;    // TableFile + ".bak" once written, else empty
  // The table file and its backup as the last change of TableFile left
  // them, taken while it still held the folder's lock; the one-step undo
  // puts the backup back only while both are still these files.
  std::optional<FileIdentity> TableLeft;
  std::optional<FileIdentity> BackupLeft;
  // Script grid: the first statement that reported an error, or that an
  // error ended; empty while none has.
  std::optional<FailedStatement> FirstFailure;
  // The error that statement reported (later statements may report
  // others, and LastError holds the last); empty when an error ended it.
  std::string FirstFailureError;
  tSqlParser Parser;
  // The type name of the field behind each column of a SELECT's result,
  // empty for a column without one (no such field, or no type name); the
  // script grid holds those of the result it shows, none for a message.
  // The programs give values their kinds from it (numbers in json).
  StringList ResultTypes;
  StringList FieldNames;
  StringList UpperFieldNames;
  StringList FieldTypes;
  int32_t NextId = -1;

  // Records a statement added, removed and changed (on a statement grid),
  // or the sums over the statements run so far (on a script grid, which
  // also keeps each statement's counts in script order). A change that
  // failed counts nothing.
  struct ChangeCounts {
    int64_t added = 0;
    int64_t removed = 0;
    int64_t changed = 0;
  };
  ChangeCounts Changes;
  std::vector<ChangeCounts> StatementChanges;

  // Statement grid: what its steps noted beyond the words it passed over
  // (values INSERT left empty or dropped, records SELECT did not read).
  std::vector<std::string> NoteReasons;
  // Script grid: the notes on its statements, in script order.
  std::vector<Note> Notes;

  // Working data of the statement being run.
  std::unique_ptr<tEval> Where;   // the WHERE condition, once built
  ColumnMap Columns;              // INSERT and SELECT: list position -> field
  StringList ValueList;           // INSERT: the listed values, quotes stripped
  int32_t ResultColumnCount = 0;  // SELECT
  int32_t RecordCounter = 0;      // SELECT: record lines met so far
  bool SelectAll = false;         // SELECT: token 1 is "*"

 private:
  // DELETE and UPDATE: reads the block whose record line is the line last
  // read from `source`; keeps it for copying and returns false when it
  // does not qualify, else leaves its values in block_values_ and returns
  // true.
  bool QualifyingBlock(TextReader& source);
  // DELETE and UPDATE: the block whose record line is the line last read,
  // and the blocks in the written layout that follow it.
  void ChangeRecords(TextReader& source, TextWriter& target, bool update);
  // DELETE and UPDATE: the blocks from where reading stands on, a long
  // run of them in the written layout, through worker threads chunk by
  // chunk (engine/change_chunks.h), until one is not in that layout or
  // the file ends; reading then stands at it.
  void ChangeInChunks(TextReader& source, TextWriter& target, bool update);
  // A block a worker left to the statement: `block`, its record line
  // included, in the written layout, tested and kept, left out or changed.
  void ChangeLeftBlock(TextWriter& target, std::string_view block, bool update);
  // UPDATE: writes `block`, a block in the written layout after its record
  // line whose values are in block_views_, with the new value.
  void WriteUpdatedBlock(TextWriter& target, std::string_view block);
  // UPDATE: works out the field and the new value at the first qualifying
  // block; raises ListIndexError when the statement or table lacks them.
  void PrepareUpdate();

  // Storage a rewrite keeps from block to block, so that a pass over a big
  // table allocates nothing per record: the values of the block being
  // handled, the text a block is written from, and UPDATE's new value and
  // the index of its field, known from the first qualifying block on
  // (forgotten at each header line, after which the field names may be
  // others).
  StringList block_values_;
  std::vector<std::string_view> block_views_;  // into the reader's buffer
  std::string block_text_;
  bool update_known_ = false;
  std::string update_value_;
  std::string update_text_;  // update_value_ as a field line holds it
  int update_field_ = -1;

  // Script grid: names statement `i` in the log's cause lines.
  void NameStatement(const std::string& script, int i);
  // Script grid: takes over the result, counts and backup of statement
  // `i`, run by `statement`; `clean` tells whether no error had been
  // reported before it ran.
  void TakeStatement(int i, bool clean, const TStrGrid& statement);
  // Script grid: keeps the note on statement `i`, if any; `failed` tells
  // whether it reported an error.
  void NoteStatement(const std::string& script, int i, const TStrGrid& statement,
                     bool failed);
  // Script grid: runs statement `first` and the INSERTs into the same
  // table that follow it as one batch when it can do so exactly as one by
  // one (see insert_batch.cc). Returns how many statements it ran, 0 when
  // it ran none and touched nothing.
  int RunInsertBatch(const std::string& script, int first);

  // Takes the folder's lock for the statement being run (see str_grid.cc).
  bool LockFolder();
  void RemoveLeftScratchFiles();
  // Puts the folder on disk once a change's last rename is made; should
  // that fail, the change stands and is reported as made, and a note says
  // that a power failure may still take it back.
  void SyncChangedFolder();
  // Takes TableLeft and BackupLeft once a change has run, under its lock.
  void NoteWhatTheChangeLeft();
  // The lock a change holds while it runs.
  std::unique_ptr<FolderLock> lock_;
  // Script grid: whether the cells so far are collected message rows.
  bool collecting_messages_ = false;
  int appended_ = 0;
};

// Process-wide state of the ORDER BY sort, read by CompareRows.
extern int32_t OrderColumn;
extern uint8_t OrderFieldType;

// Whether a script runs consecutive INSERTs into one table as one batch
// (on unless turned off; tests turn it off to compare with one by one).
void SetInsertBatching(bool on);
bool InsertBatching();

}  // namespace qv
