#include "dataset/quorvane.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include "platform/application.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"

namespace qv {

TQuorvane::TQuorvane(TComponent* owner) : TQuorvane(owner, ProgramFolder()) {}

TQuorvane::TQuorvane(TComponent* owner, LogFileFailure on_failure)
    : TQuorvane(owner, ProgramFolder(), on_failure) {}

TQuorvane::TQuorvane(TComponent* owner, const std::string& log_folder,
                     LogFileFailure on_failure)
    : TDataSet(owner),
      log_file_(on_failure == LogFileFailure::kRaise
                    ? CreateLog(log_folder)
                    : CreateLog(log_folder, log_file_problem_)) {}

std::string TQuorvane::LogFileWarning() const {
  if (log_file_problem_.empty()) return "";
  return "warning: " + log_file_problem_ + "; the run goes on";
}

// Closing runs InternalClose while this object is still whole. The held
// grid, the field list and the log go with their members; the log clears
// ActiveLog when it is the active one. Only the own log is released: with
// a second instance alive, ActiveLog is that instance's and stays valid.
TQuorvane::~TQuorvane() {
  try {
    Close();
  } catch (...) {
  }
}

// ---- Undo state and log -----------------------------------------------------

void TQuorvane::TakeUndoState() {
  if (!result_grid_ || result_grid_->BackupFile.empty()) return;
  undo_folder_ = DataBase;
  undo_table_ = result_grid_->TableFile;
  undo_backup_ = result_grid_->BackupFile;
  undo_table_left_ = result_grid_->TableLeft;
  undo_backup_left_ = result_grid_->BackupLeft;
}

bool TQuorvane::UpdateUndo() {
  TakeUndoState();
  return !undo_backup_.empty();
}

std::string TQuorvane::Undo() {
  undo_warning_.clear();
  if (undo_backup_.empty()) return "";
  // One rename replaces the table file with its backup, under the folder's
  // lock so that no change of another program runs between.
  const std::string table = undo_folder_ + undo_table_;
  const std::string backup = undo_folder_ + undo_backup_;
  FolderLock lock(undo_folder_);
  if (!lock.Held() && !lock.FolderMissing())
    return "Undo did not run: " + lock.Failure() + ". Try again later.";
  // A table that is its own backup (a change whose last rename failed
  // leaves them so) has nothing to put back; another program's change
  // since (or a deleted backup) would be undone with ours. Both files stay
  // as they are.
  std::string refused;
  if (lock.Held() && SameFile(table, backup).value_or(false)) {
    refused = "Undo did not run: " + undo_table_ + " and its backup " + undo_backup_ +
              " are one file: nothing to put back. Both names are kept as they are.";
  } else if (!lock.Held() || !undo_table_left_ ||
             IdentifyFile(table) != undo_table_left_ ||
             IdentifyFile(backup) != undo_backup_left_) {
    refused = "Undo did not run: " + undo_table_ + " or its backup " + undo_backup_ +
              " has been changed since, by another program or by hand. Both files "
              "are kept as they are.";
  } else if (FileExists(backup)) {
    // A failure is ignored like a missing backup: the state goes either way.
    // Once put back, the folder goes to disk as after every change; should
    // that fail, the table is back, but a power failure may still undo it.
    if (RenameFile(backup, table) && !SyncFolder(undo_folder_))
      undo_warning_ =
          "Undo put back " + undo_table_ + ", but its folder could not be put on disk (" +
          std::strerror(errno) + "): a power failure may still take the undo back.";
  }
  undo_backup_.clear();
  undo_table_left_.reset();
  undo_backup_left_.reset();
  if (result_grid_) result_grid_->BackupFile.clear();
  return refused;
}

void TQuorvane::SetUndoState(const std::string& folder, const std::string& table,
                             const std::string& backup) {
  undo_folder_ = folder;
  undo_table_ = table;
  undo_backup_ = backup;
  undo_table_left_ = IdentifyFile(folder + table);
  undo_backup_left_ = IdentifyFile(folder + backup);
  if (result_grid_) result_grid_->BackupFile.clear();
}

std::string TQuorvane::LastError() const {
  return log_file_->LastError;
}

std::string TQuorvane::LogText() const {
  return log_file_->Text();
}

// ---- Opening and closing ----------------------------------------------------

void TQuorvane::InternalOpen() {
  result_grid_.reset();
  // The layout of an open without fields: no field slots, only the
  // bookmark area. An earlier open, or one refused after its sizes were
  // found, must not leave a data area larger than the buffers made now.
  record_data_size_ = 0;
  bookmark_offset_ = 0;
  record_buffer_size_ = 6;
  // Whatever the run raises (a statement cut short, a folder that cannot
  // be listed, a grid without cells to take the header from) ends the run;
  // the names read by then are the fields. An error of the script itself
  // is logged, so the user learns why there is no result; the index error
  // of a grid without cells (an empty script) stays silent.
  first_failure_.reset();
  notes_.clear();
  try {
    log_file_->LastError.clear();
    log_file_->StartRun();
    result_grid_ = std::make_unique<TStrGrid>();
    result_grid_->DataBasePath = DataBase;
    // The error carries its reason; the log still names the statement it
    // ended, for the cause line. The run's changes share one wait for the
    // folder's lock.
    const FolderLock::RunWait wait;
    try {
      if (Runner)
        Runner(*result_grid_, Sql);
      else
        result_grid_->Execute(Sql);
      first_failure_ = result_grid_->FirstFailure;
      notes_ = result_grid_->Notes;
    } catch (const ListIndexError& e) {
      first_failure_ = result_grid_->FirstFailure;
      notes_ = result_grid_->Notes;
      log_file_->LogError(msg::kIncompleteStatement, e.what());
      log_file_->SetStatement(0, "");
      throw;
    } catch (const std::exception& e) {
      first_failure_ = result_grid_->FirstFailure;
      notes_ = result_grid_->Notes;
      log_file_->LogError(std::string("Error: ") + e.what(), e.what());
      log_file_->SetStatement(0, "");
      throw;
    }
    field_list_.Clear();
    for (int i = 0; i < result_grid_->ColCount; ++i)
      field_list_.Add(result_grid_->Cell(i, 0));
    result_grid_->DeleteRow(0);
  } catch (...) {
  }
  if (field_list_.Empty()) return;

  // A field is as wide as its name or its longest value. The sum is kept
  // within 32 bits so that every buffer is as large as its layout.
  const TStrGrid& grid = *result_grid_;
  int64_t data_size = 0;
  for (int i = 0; i < field_list_.Count(); ++i) {
    size_t size = field_list_.Get(i).size();
    for (int r = 0; r < grid.RowCount; ++r) size = std::max(size, grid.Cell(i, r).size());
    data_size += static_cast<int64_t>(size);
    if (data_size > std::numeric_limits<int32_t>::max() - 6)
      DatabaseError("Record too large");
    field_list_.SetTag(i, static_cast<int32_t>(size));
  }
  record_data_size_ = static_cast<int32_t>(data_size);

  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);

  field_offsets_.assign(static_cast<size_t>(field_list_.Count()), 0);
  int32_t offset = 0;
  for (int i = 0; i < field_list_.Count(); ++i) {
    field_offsets_[static_cast<size_t>(i)] = offset;
    offset += field_list_.Tag(i);
  }

  for (int r = 0; r < result_grid_->RowCount; ++r) result_grid_->SetRowObject(r, r + 1);

  current_record_ = -1;
  bookmark_offset_ = record_data_size_;
  record_buffer_size_ = record_data_size_ + 6;
  SetBookmarkSize(4);
}

void TQuorvane::InternalClose() {
  // A grid that brought no fields stays held for UpdateUndo until the next
  // open or the destruction.
  if (field_list_.Empty()) return;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  if (result_grid_) {
    result_grid_->Clear();
    TakeUndoState();
  }
  result_grid_.reset();
  field_list_.Clear();
  field_offsets_.clear();
  current_record_ = -1;
}

void TQuorvane::InternalInitFieldDefs() {
  FieldDefs.Clear();
  for (int i = 0; i < field_list_.Count(); ++i)
    FieldDefs.Add(field_list_.Get(i), TFieldType::ftString, field_list_.Tag(i), false,
                  i + 1);
}

bool TQuorvane::IsCursorOpen() {
  return result_grid_ && FieldCount() > 0;
}

// The application's handler, not the dataset's own HandleException, which
// leads back here.
void TQuorvane::InternalHandleException() {
  qv::HandleException(std::current_exception());
}

// ---- Records ----------------------------------------------------------------

int32_t TQuorvane::GetRecordCount() {
  if (!result_grid_ || field_list_.Empty()) return 0;
  return result_grid_->RowCount;
}

int32_t TQuorvane::GetRecNo() {
  UpdateCursorPos();
  if (current_record_ == -1 && GetRecordCount() > 0) return 1;
  return current_record_ + 1;
}

void TQuorvane::SetRecNo(int32_t value) {
  if (value < 0 || value > GetRecordCount()) return;
  current_record_ = value - 1;
  Resync();
}

TGetResult TQuorvane::GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) {
  const int32_t count = GetRecordCount();
  if (count <= 0) {
    if (ActiveBuffer()) std::memset(ActiveBuffer(), 0, GetRecordSize());
    return TGetResult::grEOF;
  }
  // The row to give; the cursor moves only once the buffer holds it.
  int32_t row = current_record_;
  TGetResult result = TGetResult::grOK;
  switch (mode) {
    case TGetMode::gmNext:
      if (row < count - 1) {
        ++row;
      } else {
        result = TGetResult::grEOF;
      }
      break;
    case TGetMode::gmPrior:
      if (row > 0) {
        --row;
      } else {
        result = TGetResult::grBOF;
      }
      break;
    default:
      // The current record, and any other mode: there is a record to give
      // only while the cursor stands on one.
      if (row < 0 || row >= count) result = TGetResult::grError;
      break;
  }
  if (result == TGetResult::grOK) {
    for (int i = 0; i < field_list_.Count(); ++i) {
      const std::string& value = result_grid_->Cell(i, row);
      char* slot = Slot(buffer, i);
      const size_t size = static_cast<size_t>(SlotSize(i));
      const size_t n = std::min(value.size(), size);
      std::memcpy(slot, value.data(), n);
      if (n < size) slot[n] = '\0';
    }
    SetBookmarkFlag(buffer, TBookmarkFlag::bfCurrent);
    const int32_t tag = result_grid_->RowObject(row);
    SetBookmarkData(buffer, &tag);
    current_record_ = row;
  } else if (result == TGetResult::grError && do_check) {
    DatabaseError(msg::kNoRecords);
  }
  return result;
}

uint32_t TQuorvane::GetRecordSize() {
  return static_cast<uint32_t>(record_data_size_);
}

// A buffer is cleared without being written: a slot sized to a long
// value costs memory only once a record as long is fetched into it.
TRecordBuffer TQuorvane::AllocRecordBuffer() {
  void* buffer = std::calloc(static_cast<size_t>(record_buffer_size_), 1);
  if (!buffer) throw std::bad_alloc();
  return static_cast<TRecordBuffer>(buffer);
}

void TQuorvane::FreeRecordBuffer(TRecordBuffer& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

void TQuorvane::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, GetRecordSize());
}

char* TQuorvane::Slot(TRecordBuffer buffer, int index) const {
  if (index < 0 || index >= static_cast<int>(field_offsets_.size()))
    throw ListIndexError("Field index out of bounds (" + std::to_string(index) + ")");
  return buffer + field_offsets_[static_cast<size_t>(index)];
}

int32_t TQuorvane::SlotSize(int index) const {
  return field_list_.Tag(index);
}

bool TQuorvane::GetFieldData(TField& field, char* destination) {
  destination[0] = '\0';
  TRecordBuffer buffer = ActiveBuffer();
  if (!buffer) return false;
  const int index = field.FieldNo() - 1;
  const char* slot = Slot(buffer, index);
  const size_t size =
      static_cast<size_t>(std::max(0, std::min(field.Size(), SlotSize(index))));
  size_t n = 0;
  while (n < size && slot[n] != '\0') {
    destination[n] = slot[n];
    ++n;
  }
  destination[n] = '\0';
  return destination[0] != '\0';
}

// The slot read in place: up to its NUL or its end, as GetFieldData copies it.
std::optional<std::string_view> TQuorvane::FieldText(TField& field) {
  TRecordBuffer buffer = ActiveBuffer();
  if (!buffer) return std::string_view();
  const int index = field.FieldNo() - 1;
  const char* slot = Slot(buffer, index);
  const size_t size =
      static_cast<size_t>(std::max(0, std::min(field.Size(), SlotSize(index))));
  const void* nul = std::memchr(slot, '\0', size);
  return std::string_view(slot, nul ? static_cast<const char*>(nul) - slot : size);
}

std::string_view TQuorvane::RecordValue(int row, int field) const {
  if (!result_grid_ || field < 0 || field >= field_list_.Count() || row < 0 ||
      row >= result_grid_->RowCount)
    return {};
  const std::string& cell = result_grid_->Cell(field, row);
  // A slot is as long as the field, which is at least as long as the cell.
  const std::string_view value(cell);
  return value.substr(0, value.find('\0'));
}

void TQuorvane::SetFieldData(TField& field, const char* source) {
  TRecordBuffer buffer = ActiveBuffer();
  if (!buffer) DatabaseError("Cannot perform this operation on a closed dataset");
  const int index = field.FieldNo() - 1;
  char* slot = Slot(buffer, index);
  const size_t size =
      static_cast<size_t>(std::max(0, std::min(field.Size(), SlotSize(index))));
  const size_t n = source ? strnlen(source, size) : 0;
  if (n > 0) std::memcpy(slot, source, n);
  if (n < size) slot[n] = '\0';
  DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field));
}

// ---- Bookmarks --------------------------------------------------------------

void TQuorvane::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + bookmark_offset_, 4);
}

void TQuorvane::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + bookmark_offset_, data, 4);
}

TBookmarkFlag TQuorvane::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[bookmark_offset_ + 5]);
}

void TQuorvane::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[bookmark_offset_ + 5] = static_cast<char>(flag);
}

// Opening tags record row r with r + 1, so the row of a tag is found
// without a search: tag t can only be row t - 1, and it is that row when
// the row's first cell carries it. Every other item has tag 0, and the
// message grid's trailing item lies outside the rows, so a bookmark of 0
// (or any tag no row carries) finds no record.
int TQuorvane::RowOfTag(int32_t tag) const {
  if (!result_grid_ || result_grid_->ColCount <= 0) return -1;
  const int cols = result_grid_->ColCount;
  const int rows =
      std::min(result_grid_->RowCount, (result_grid_->Count() + cols - 1) / cols);
  if (tag < 1 || tag > rows) return -1;
  const int row = tag - 1;
  return result_grid_->RowObject(row) == tag ? row : -1;
}

void TQuorvane::InternalGotoBookmark(const void* bookmark) {
  int32_t tag;
  std::memcpy(&tag, bookmark, 4);
  const int row = RowOfTag(tag);
  if (row < 0) DatabaseError(msg::kBookmarkNotFound);
  current_record_ = row;
}

void TQuorvane::InternalSetToRecord(TRecordBuffer buffer) {
  InternalGotoBookmark(buffer + bookmark_offset_);
}

void TQuorvane::InternalFirst() {
  current_record_ = -1;
}

void TQuorvane::InternalLast() {
  current_record_ = GetRecordCount();
}

// Records are read-only: what a view stores stays in its record buffer.
void TQuorvane::InternalPost() {}
void TQuorvane::InternalAddRecord(const void*, bool) {}
void TQuorvane::InternalDelete() {}

}  // namespace qv
