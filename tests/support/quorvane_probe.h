// A view into a TQuorvane for tests and the fuzz target: the state the
// component keeps (log, undo state, record layout, cursor) and its
// record-buffer protocol, which the base class otherwise drives. The
// programs see none of this; TQuorvane names the probe its friend.
//   EXPECT_EQ(Probe(*ds_).CurrentRecord(), -1);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/quorvane.h"

namespace qv {

// Holds only a reference, so the dataset must outlive the probe. The accessors read the dataset's
// live members, and the protocol calls act on the real object, not on a copy.
class QuorvaneProbe {
 public:
  explicit QuorvaneProbe(TQuorvane& data_set) : q_(data_set) {}

  // Dereferences the pointer unchecked, so call it only while the dataset has a log file.
  const TLogFile& LogFile() const { return *q_.log_file_; }
  const std::string& UndoFolder() const { return q_.undo_folder_; }
  const std::string& UndoTable() const { return q_.undo_table_; }
  const std::string& UndoBackup() const { return q_.undo_backup_; }
  int32_t CurrentRecord() const { return q_.current_record_; }
  int32_t RecordDataSize() const { return q_.record_data_size_; }
  int32_t RecordBufferSize() const { return q_.record_buffer_size_; }
  int32_t BookmarkOffset() const { return q_.bookmark_offset_; }
  const std::vector<int32_t>& FieldOffsets() const { return q_.field_offsets_; }
  const StringList& FieldList() const { return q_.field_list_; }
  // The dataset keeps ownership; the result is null when it holds no grid, so test it before use.
  const TStrGrid* ResultGrid() const { return q_.result_grid_.get(); }

  TRecordBuffer AllocRecordBuffer() { return q_.AllocRecordBuffer(); }
  // Takes the pointer by reference, as the protocol does, so the dataset can change the caller's
  // variable too.
  void FreeRecordBuffer(TRecordBuffer& buffer) { q_.FreeRecordBuffer(buffer); }
  void GetBookmarkData(TRecordBuffer buffer, void* data) {
    q_.GetBookmarkData(buffer, data);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) {
    return q_.GetBookmarkFlag(buffer);
  }
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) {
    return q_.GetRecord(buffer, mode, do_check);
  }
  uint32_t GetRecordSize() { return q_.GetRecordSize(); }
  void InternalAddRecord(const void* buffer, bool append) {
    q_.InternalAddRecord(buffer, append);
  }
  // This and the other Internal calls reach the hook directly, without the steps the base class
  // takes around it; a test has to bring about the state the hook expects.
  void InternalClose() { q_.InternalClose(); }
  void InternalDelete() { q_.InternalDelete(); }
  void InternalFirst() { q_.InternalFirst(); }
  void InternalGotoBookmark(const void* bookmark) { q_.InternalGotoBookmark(bookmark); }
  void InternalInitRecord(TRecordBuffer buffer) { q_.InternalInitRecord(buffer); }
  void InternalLast() { q_.InternalLast(); }
  void InternalOpen() { q_.InternalOpen(); }
  void InternalPost() { q_.InternalPost(); }
  void InternalSetToRecord(TRecordBuffer buffer) { q_.InternalSetToRecord(buffer); }
  bool IsCursorOpen() { return q_.IsCursorOpen(); }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    q_.SetBookmarkFlag(buffer, flag);
  }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) {
    q_.SetBookmarkData(buffer, data);
  }
  bool GetFieldData(TField& field, char* destination) {
    return q_.GetFieldData(field, destination);
  }
  void SetFieldData(TField& field, const char* source) { q_.SetFieldData(field, source); }

 private:
  TQuorvane& q_;
};

// The probe may be a temporary: references it hands out point into the dataset, so they stay
// usable after the full expression ends, for as long as the dataset keeps those members.
inline QuorvaneProbe Probe(TQuorvane& data_set) {
  return QuorvaneProbe(data_set);
}

}  // namespace qv
