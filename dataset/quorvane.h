// TQuorvane runs a script against a database folder and serves the result
// grid it leaves as a read-only dataset of string fields. It owns the log
// that all engine code reports to (ActiveLog) and keeps the one-step undo
// state: the table file the last change replaced and the backup that can
// be put back in its place. At most one instance exists at a time, since
// the log it makes active is process-wide.
//
// Record buffer layout: the field slots in column order (slot i starts at
// FieldOffsets[i] and is exactly as long as field i's size; a shorter
// value is followed by a NUL), then a 4-byte bookmark (the row tag), one
// unused byte and the bookmark flag byte.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "platform/data_set.h"
#include "platform/string_list.h"

namespace qv {

namespace msg {
// The dataset's own errors, raised as DatabaseError.
inline constexpr const char* kNoRecords = "No Records";
inline constexpr const char* kBookmarkNotFound = "Bookmark not found";
// Logged when a run ends early because a statement lacks a word it needs
// (DROP TABLE with no name, a lone ";").
inline constexpr const char* kIncompleteStatement = "Error: Incomplete statement";
}  // namespace msg

// What a dataset does when its log file cannot be created: raise
// InOutError, or go on with the log in memory only (the programs, for
// which a HOME they cannot write is no reason to refuse a run).
enum class LogFileFailure { kRaise, kGoOn };

class TQuorvane : public TDataSet {
 public:
  // Creates the log in the programs' own folder (ProgramFolder()),
  // saves it empty as "quorvane.log" and makes it ActiveLog. Raises
  // InOutError when the log file cannot be created.
  explicit TQuorvane(TComponent* owner = nullptr);
  // The same, meeting a log file that cannot be created as `on_failure`
  // says.
  TQuorvane(TComponent* owner, LogFileFailure on_failure);
  // The same with the log in `log_folder` (ending in "/"); for tests.
  TQuorvane(TComponent* owner, const std::string& log_folder,
            LogFileFailure on_failure = LogFileFailure::kRaise);
  ~TQuorvane() override;

  // The script text and the database folder (ending in "/"; it is a plain
  // prefix of file names). Set them while closed.
  std::string Sql;
  std::string DataBase;
  // How an open turns Sql into the result grid (whose DataBasePath is
  // DataBase): the engine's dialect (TStrGrid::Execute) unless set. The
  // window sets it for a full-SQL read (fullsql/), whose grid is then
  // served as every result is.
  std::function<void(TStrGrid& grid, const std::string& script)> Runner;

  // Takes the undo state from the result grid when it names a backup file;
  // true when an undo is possible.
  bool UpdateUndo();
  // Puts the backup file back in place of the table file, then forgets the
  // undo state, while both are still the files the change left; when
  // another program has changed either since, it keeps both files and
  // forgets the state, and so it does when the table and its backup are
  // one file (nothing to put back). Returns why it put nothing back (for
  // the user), or the empty text. Other failures are ignored. When the folder's lock is
  // not had in time it keeps the state, so that Undo can be tried again.
  std::string Undo();
  // After an Undo that put the backup back: why that may not survive a
  // power failure (the folder could not be put on disk), or the empty text.
  const std::string& UndoWarning() const { return undo_warning_; }
  // Makes a change made beside a run (the runner's import) the one Undo
  // puts back: `backup` in `folder` holds table file `table` as it was.
  // Called while that change still holds the folder's lock: the files are
  // taken as the change left them. The held grid's backup is forgotten, so
  // that the next close does not take an older change's state back.
  void SetUndoState(const std::string& folder, const std::string& table,
                    const std::string& backup);
  // The log's LastError: the last error reported since the last open.
  std::string LastError() const;
  // The log's lines, newest first, each followed by CR LF.
  std::string LogText() const;
  // The first statement of the last run that reported an error, or that
  // an error ended: its number and where its text lies in Sql. Empty when
  // the run reported no error.
  std::optional<FailedStatement> FirstFailure() const { return first_failure_; }
  // The notes on the statements of the last run that passed words over
  // (see engine/statement_notes.h), in script order. They change nothing
  // of the run's result, messages or files.
  const std::vector<Note>& Notes() const { return notes_; }
  // The cause lines of the last run, oldest first, without time stamps.
  const std::vector<std::string>& Causes() const { return log_file_->RunCauses(); }
  // After kGoOn met a log file that cannot be created, the one line a
  // program writes on standard error after its name: "warning: cannot
  // create the log file <path>: <reason>; the run goes on". Else empty.
  std::string LogFileWarning() const;

  // What the programs read of the last run: the grid it left (nullptr
  // while closed) and the table file an Undo would put back, and its folder.
  const TStrGrid* ResultGrid() const { return result_grid_.get(); }
  const std::string& UndoTable() const { return undo_table_; }
  const std::string& UndoFolder() const { return undo_folder_; }

  // The text of field `field` (0-based) of record `row` (0-based), seen
  // where it lies in the result grid, without moving the cursor or filling
  // a record buffer: what GetRecord and GetFieldData give for it (a value
  // ends at a NUL byte, as it does in a slot). Empty outside the records
  // and fields. Valid until the dataset closes.
  std::string_view RecordValue(int row, int field) const;

  int32_t GetRecNo() override;
  void SetRecNo(int32_t value) override;
  int32_t GetRecordCount() override;

 protected:
  // The record-buffer protocol the base class drives.
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override;
  uint32_t GetRecordSize() override;
  void InternalAddRecord(const void* buffer, bool append) override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalLast() override;
  void InternalOpen() override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  bool IsCursorOpen() override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  bool GetFieldData(TField& field, char* destination) override;
  void SetFieldData(TField& field, const char* source) override;
  std::optional<std::string_view> FieldText(TField& field) override;

 private:
  // Tests and the fuzz target look at the state and drive the protocol
  // directly through it (tests/support/quorvane_probe.h).
  friend class QuorvaneProbe;

  // Takes UndoFolder, UndoTable and UndoBackup from the held grid when it
  // names a backup file.
  void TakeUndoState();
  // The record row whose row tag is `tag`, or -1.
  int RowOfTag(int32_t tag) const;
  // The slot of field `index` (0-based) in `buffer`, and its size.
  char* Slot(TRecordBuffer buffer, int index) const;
  int32_t SlotSize(int index) const;

  std::string log_file_problem_;  // why the log file was not created
  std::unique_ptr<TLogFile> log_file_;
  std::string undo_folder_;
  std::string undo_table_;
  std::string undo_backup_;
  std::optional<FileIdentity> undo_table_left_;
  std::optional<FileIdentity> undo_backup_left_;
  std::string undo_warning_;
  std::vector<int32_t> field_offsets_;
  std::unique_ptr<TStrGrid> result_grid_;
  std::optional<FailedStatement> first_failure_;
  std::vector<Note> notes_;
  StringList field_list_;
  int32_t record_data_size_ = 0;
  int32_t record_buffer_size_ = 0;
  int32_t bookmark_offset_ = 0;
  int32_t current_record_ = -1;
};

}  // namespace qv
