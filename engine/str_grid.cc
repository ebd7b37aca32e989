// The script runner and the cell operations of the result grid.
#include "engine/str_grid.h"

#include <algorithm>
#include <cerrno>

#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/table_files.h"
#include "engine/table_position.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/text.h"

namespace qv {

TStrGrid::TStrGrid() = default;
TStrGrid::~TStrGrid() = default;

void TStrGrid::Execute(const std::string& script) {
  Clear();
  FieldNames.Clear();
  FieldTypes.Clear();
  FirstFailure.reset();
  FirstFailureError.clear();
  Notes.clear();
  Parser.Clear();
  Parser.Parse(script);
  TLogFile& log = CurrentLog();
  log.StartRun();  // the cause lines so far belong to an earlier run
  const int n = Parser.StatementCount();
  for (int i = 0; i < n;) {
    // A run asked to stop runs no further statement. The stop is checked
    // before the log names the next statement, so that its cause line
    // names the statement it stopped, never one that did not start.
    CheckCancel();
    if (InsertBatching()) {
      const int ran = RunInsertBatch(script, i);
      if (ran > 0) {
        i += ran;
        continue;
      }
    }
    NameStatement(script, i);
    const bool clean = log.LastError.empty() && !FirstFailure;
    const int64_t errors = log.ErrorCount;
    auto statement = std::make_unique<TStrGrid>();
    statement->DataBasePath = DataBasePath;
    Parser.CopyStatement(i, statement->Parser);
    try {
      statement->RunStatement();
    } catch (...) {
      if (clean) {
        const TextSpan span = Parser.StatementSpan(i);
        FirstFailure = FailedStatement{i + 1, span.begin, span.end};
      }
      NoteStatement(script, i, *statement, true);
      throw;
    }
    TakeStatement(i, clean, *statement);
    NoteStatement(script, i, *statement, log.ErrorCount != errors);
    ++i;
  }
  log.SetStatement(0, "");
}

// Cause lines name the statement by its number and first words.
void TStrGrid::NameStatement(const std::string& script, int i) {
  const TextSpan span = Parser.StatementSpan(i);
  CurrentLog().SetStatement(i + 1, FirstWords(std::string_view(script).substr(
                                       span.begin, span.end - span.begin)));
}

void TStrGrid::NoteStatement(const std::string& script, int i, const TStrGrid& statement,
                             bool failed) {
  Note note = NoteOnStatement(script, Parser, i, statement, failed);
  if (!note.text.empty()) Notes.push_back(std::move(note));
}

// The first statement that leaves LastError set, or that an error ends
// (the log then still names it for whoever reports that error), is the
// run's first failure.
void TStrGrid::TakeStatement(int i, bool clean, const TStrGrid& statement) {
  const TLogFile& log = CurrentLog();
  if (clean && !log.LastError.empty()) {
    const TextSpan span = Parser.StatementSpan(i);
    FirstFailure = FailedStatement{i + 1, span.begin, span.end};
    FirstFailureError = log.LastError;
  }
  AppendGrid(&statement);
  StatementChanges.push_back(statement.Changes);
  Changes.added += statement.Changes.added;
  Changes.removed += statement.Changes.removed;
  Changes.changed += statement.Changes.changed;
  if (BackupFile.empty() && !statement.BackupFile.empty()) {
    TableFile = statement.TableFile;
    BackupFile = statement.BackupFile;
    TableLeft = statement.TableLeft;
    BackupLeft = statement.BackupLeft;
  } else if (!BackupFile.empty() && statement.TableLeft &&
             SameText(statement.TableFile, TableFile)) {
    // A later change of the same table: the undo puts back what its
    // backup now holds, over the table as this change left it.
    TableLeft = statement.TableLeft;
    BackupLeft = statement.BackupLeft;
  }
}

namespace {

// Token `position` of a statement, which holds its table name. A statement
// cut short before it raises ListIndexError, as any missing position does,
// with the reason in words.
const std::string& TableNameToken(const StringList& tokens, int position,
                                  std::string& given) {
  if (position >= tokens.Count())
    throw ListIndexError("the statement ends before its table name");
  given = tokens.Get(position);
  return given;
}

}  // namespace

void TStrGrid::RunStatement() {
  if (Parser.Empty()) throw ListIndexError("the statement is empty");
  const std::string& word = Parser.Get(0);
  Parser.Use(0);
  if (word == "DROP") {
    Parser.Use(1);
    Parser.Use(2);
    TableFile =
        TableFileName(TableNameToken(Parser, TableNamePosition(Parser), GivenTable));
    if (!LockFolder()) return;
    RemoveLeftScratchFiles();
    ExecDrop();
  } else if (word == "SELECT") {
    ReshapeForRun(Parser);
    Parser.Use(0);
    // FROM and the table after it; without FROM, token 0.
    const int table = TableNamePosition(Parser);
    Parser.Use(table - 1);
    Parser.Use(table);
    TableFile = FindTableFile(TableFileName(TableNameToken(Parser, table, GivenTable)));
    ExecSelect();
  } else if (word == "INSERT") {
    ReshapeInsert();
    const std::string name =
        TableFileName(TableNameToken(Parser, TableNamePosition(Parser), GivenTable));
    if (!LockFolder()) return;
    TableFile = FindTableFile(name);
    RemoveLeftScratchFiles();
    ExecInsert();
  } else if (word == "DELETE") {
    Parser.Use(1);
    Parser.Use(2);
    const std::string name =
        TableFileName(TableNameToken(Parser, TableNamePosition(Parser), GivenTable));
    if (!LockFolder()) return;
    TableFile = FindTableFile(name);
    RemoveLeftScratchFiles();
    ExecDelete();
  } else if (word == "UPDATE") {
    // UPDATE, the table, SET, the field, "=", the value.
    for (int k = 1; k <= 5; ++k) Parser.Use(k);
    const std::string name =
        TableFileName(TableNameToken(Parser, TableNamePosition(Parser), GivenTable));
    if (!LockFolder()) return;
    TableFile = FindTableFile(name);
    RemoveLeftScratchFiles();
    ExecUpdate();
  } else if (word == "CREATE") {
    Parser.UseAll();  // the column definitions are read whole
    TableFile =
        TableFileName(TableNameToken(Parser, TableNamePosition(Parser), GivenTable));
    if (!LockFolder()) return;
    RemoveLeftScratchFiles();
    ExecCreate();
  } else {
    CurrentLog().LogError(msg::kUnknownWord, UnknownStatementWord(word));
    SetMessage(CurrentLog().LastError);
  }
  NoteWhatTheChangeLeft();
  lock_.reset();
}

void TStrGrid::ReshapeInsert() {
  ReshapeForRun(Parser);
  // INSERT, INTO, the table.
  for (int k = 0; k <= 2; ++k) Parser.Use(k);
}

// A change holds the folder's lock from the lookup of its table file to
// its end, so that no other program changes the folder in between. A lock
// not had in time fails the statement as a table that cannot be changed,
// touching nothing; the cause line before the error says why. A folder that
// does not exist holds nothing to change: the statement runs and reports
// what it finds.
bool TStrGrid::LockFolder() {
  lock_ = std::make_unique<FolderLock>(DataBasePath);
  if (lock_->Held() || lock_->FolderMissing()) return true;
  TLogFile& log = CurrentLog();
  log.LogError(msg::kFindingTable, lock_->Failure());
  SetMessage(log.LastError);
  lock_.reset();
  return false;
}

void TStrGrid::SyncChangedFolder() {
  if (SyncFolder(DataBasePath)) return;
  NoteReasons.push_back(UnsyncedFolder(TableFile, errno));
}

// Taken while the lock is still held, so no other program's change comes
// between the change and what it notes. A change whose files cannot be
// examined offers no undo, which could not be checked.
void TStrGrid::NoteWhatTheChangeLeft() {
  if (!lock_ || !lock_->Held() || TableFile.empty()) return;
  const std::string table = DataBasePath + TableFile;
  TableLeft = IdentifyFile(table);
  BackupLeft = IdentifyFile(BackupFileName(table));
  if (!TableLeft || !BackupLeft) {
    TableLeft.reset();
    BackupLeft.reset();
    BackupFile.clear();
  }
}

// A run killed during a change leaves its scratch file. Under the lock no
// other run is using one, so those of the table go before it changes.
void TStrGrid::RemoveLeftScratchFiles() {
  // A table not there yet may have the scratch file of an import into a
  // new table that was killed.
  const std::string stem = TableFile.empty() ? TableFileName(GivenTable) : TableFile;
  if (lock_ && lock_->Held() && !GivenTable.empty() && IsSafeTableName(stem))
    RemoveScratchFiles(DataBasePath, stem);
}

// A script of one statement leaves exactly that statement's grid. After
// more statements the script grid shows the last statement's result,
// except that message grids which follow one another collect into one
// "Result" column, one row per statement in script order.
void TStrGrid::AppendGrid(const TStrGrid* other) {
  if (!other) {
    CurrentLog().LogError(msg::kNilParameter, "no statement grid was given");
    SetMessage(CurrentLog().LastError);
    return;
  }
  const bool message = other->IsMessageGrid();
  if (appended_ > 0 && collecting_messages_ && message) {
    // Cells: "Result", m1 .. mk, "" -- the new message goes before the
    // trailing item that lies outside the grid.
    Insert(Count() - 1, other->Get(1));
    ++RowCount;
    ResultTypes.Clear();
  } else {
    Clear();
    for (int i = 0; i < other->Count(); ++i) StringList::Add(other->Get(i));
    ColCount = other->ColCount;
    RowCount = other->RowCount;
    ResultTypes.Clear();
    for (int i = 0; i < other->ResultTypes.Count(); ++i)
      ResultTypes.Add(other->ResultTypes.Get(i));
  }
  collecting_messages_ = message;
  ++appended_;
}

std::string TStrGrid::FindTableFile(const std::string& name) const {
  for (const std::string& entry : ListFolder(DataBasePath))
    if (SameText(entry, name)) return entry;
  return "";
}

void TStrGrid::SetMessage(const std::string& message) {
  Clear();
  ResultTypes.Clear();
  StringList::Add("Result");
  StringList::Add(message);
  StringList::Add("");
  RowCount = 2;
  ColCount = 1;
}

void TStrGrid::FinishStatement() {
  TLogFile& log = CurrentLog();
  if (log.LastError.empty()) {
    SetMessage(msg::kSuccess);
    log.Add(msg::kSuccess);
  } else {
    SetMessage(log.LastError);
  }
}

bool TStrGrid::IsMessageGrid() const {
  return ColCount == 1 && RowCount == 2 && Count() == 3 && Get(0) == "Result" &&
         Get(2).empty();
}

const std::string& TStrGrid::Cell(int col, int row) const {
  return Get(col + row * ColCount);
}

int32_t TStrGrid::RowObject(int row) const {
  return Tag(row * ColCount);
}

void TStrGrid::SetRowObject(int row, int32_t tag) {
  SetTag(row * ColCount, tag);
}

void TStrGrid::DeleteRow(int row) {
  const int first = row * ColCount;
  Get(first);  // a row whose first item does not exist is an index error
  // The row's cells go in one step; the last row may be short.
  DeleteRange(first, std::min(ColCount, Count() - first));
  --RowCount;
}

int TStrGrid::IndexOfObject(int32_t tag) const {
  if (ColCount <= 0) return -1;
  int item = StringList::IndexOfObject(tag);
  return item < 0 ? -1 : item / ColCount;
}

}  // namespace qv
