// A small dataset over rows of strings held in memory, for views under
// test. Each field slot is kSlot bytes; a record buffer is the slots, a
// 4-byte bookmark (row + 1) and a flag byte. It can refuse to read a row,
// and can hide its record numbers and count, as datasets that only move
// record by record do.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/data_set.h"
#include "platform/errors.h"
#include "platform/qt/error_box.h"

namespace qv::testing {

// cursor_ is the position in Rows that GetRecord moves and reads. Each record buffer carries its
// row's bookmark, which is how the base class can bring the cursor back to a buffered record.
class TFakeDataSet : public TDataSet {
 public:
  static constexpr int kSlot = 32;

  // Each row needs at least as many values as there are names, since GetRecord reads one value per
  // name without checking the row's length.
  TFakeDataSet(std::vector<std::string> names, std::vector<std::vector<std::string>> rows)
      : Names(std::move(names)), Rows(std::move(rows)) {}
  // Closes here because once the base destructor runs, virtual calls no longer reach the overrides
  // of this class.
  ~TFakeDataSet() override { Close(); }

  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Rows;
  bool Numbered = true;  // knows its record numbers and count
  int FailRow = -1;      // reading this row raises
  int Handled = 0;       // errors handed to HandleException
  std::string LastHandled;

  // Gives -1 when unnumbered. Before the first record it gives 1 if there are rows and 0 if there
  // are none; on row 2 it gives 3.
  int32_t GetRecNo() override {
    if (!Numbered) return -1;
    UpdateCursorPos();
    if (cursor_ < 0) return Count() > 0 ? 1 : 0;
    return cursor_ + 1;
  }
  // Values outside 0 to Count are ignored. Zero is let through and puts the cursor before the
  // first row.
  void SetRecNo(int32_t value) override {
    if (!Numbered || value < 0 || value > Count()) return;
    cursor_ = value - 1;
    Resync();
  }
  int32_t GetRecordCount() override { return Numbered ? Count() : -1; }

 protected:
  int Count() const { return static_cast<int>(Rows.size()); }
  int Width() const { return static_cast<int>(Names.size()) * kSlot; }

  // The five extra bytes are the bookmark and the flag. With three fields the slots take 96 bytes,
  // the bookmark starts at 96, the flag is at 100 and the buffer is 101 bytes, all zeroed by the
  // trailing parentheses.
  TRecordBuffer AllocRecordBuffer() override { return new char[size_t(Width() + 5)](); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }
  void GetBookmarkData(TRecordBuffer buffer, void* data) override {
    std::memcpy(data, buffer + Width(), 4);
  }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override {
    std::memcpy(buffer + Width(), data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return TBookmarkFlag(buffer[Width() + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
    buffer[Width() + 4] = char(flag);
  }
  // Moves the cursor as the mode asks, then copies the row it lands on. With three rows and the
  // cursor at -1, gmNext gives rows 0, 1 and 2, then grEOF with the cursor left at 2. Any result
  // but grOK leaves the buffer untouched.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override {
    if (Count() == 0) return TGetResult::grEOF;
    TGetResult result = TGetResult::grOK;
    switch (mode) {
      case TGetMode::gmCurrent:
        if (cursor_ < 0 || cursor_ >= Count()) result = TGetResult::grError;
        break;
      case TGetMode::gmNext:
        if (cursor_ < Count() - 1)
          ++cursor_;
        else
          result = TGetResult::grEOF;
        break;
      case TGetMode::gmPrior:
        // After InternalLast the cursor equals Count, so the first gmPrior lands on the last row.
        if (cursor_ > 0)
          --cursor_;
        else
          result = TGetResult::grBOF;
        break;
    }
    if (result == TGetResult::grError && do_check) DatabaseError("No Records");
    if (result != TGetResult::grOK) return result;
    // Checked after the move, so the cursor stays on the failing row and a following gmNext goes
    // on to the row after it.
    if (cursor_ == FailRow)
      throw qv::DatabaseError("Row " + std::to_string(cursor_) + " is unreadable");
    // Zeroing the slots ends shorter values with a null byte. A value of 32 bytes or more fills
    // its slot with no terminator, and the excess is cut.
    std::memset(buffer, 0, size_t(Width()));
    for (size_t c = 0; c < Names.size(); ++c) {
      const std::string& value = Rows[size_t(cursor_)][c];
      std::memcpy(buffer + c * kSlot, value.data(),
                  std::min<size_t>(value.size(), kSlot));
    }
    const int32_t tag = cursor_ + 1;
    SetBookmarkData(buffer, &tag);
    SetBookmarkFlag(buffer, TBookmarkFlag::bfCurrent);
    return TGetResult::grOK;
  }
  uint32_t GetRecordSize() override { return uint32_t(Width()); }
  void InternalAddRecord(const void*, bool) override {}
  void InternalDelete() override {}
  void InternalPost() override {}
  // First and last place the cursor just outside the rows, so that the next step in the matching
  // direction reads the end row itself.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = Count(); }
  void InternalGotoBookmark(const void* bookmark) override {
    int32_t tag = 0;
    std::memcpy(&tag, bookmark, 4);
    if (tag < 1 || tag > Count()) DatabaseError("Bookmark not found");
    cursor_ = tag - 1;
  }
  // Relies on the bookmark in the buffer, so the buffer must have been filled by GetRecord or
  // given one by SetBookmarkData.
  void InternalSetToRecord(TRecordBuffer buffer) override {
    InternalGotoBookmark(buffer + Width());
  }
  void InternalInitRecord(TRecordBuffer buffer) override {
    std::memset(buffer, 0, size_t(Width()));
  }
  void InternalInitFieldDefs() override {
    FieldDefs.Clear();
    // Field numbers start at 1, which is why the field accessors subtract 1 to find a slot.
    for (size_t i = 0; i < Names.size(); ++i)
      FieldDefs.Add(Names[i], TFieldType::ftString, kSlot, false, int32_t(i + 1));
  }
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(4);
    cursor_ = -1;
  }
  // Undoes InternalOpen in reverse: the fields are unbound before they are destroyed.
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    cursor_ = -1;
  }
  bool IsCursorOpen() override { return true; }
  // Reads the exception being handled, so it has to be called from within a catch block.
  void InternalHandleException() override {
    ++Handled;
    LastHandled = ErrorText(std::current_exception());
  }
  // The destination needs kSlot + 1 bytes, 33, for a full slot and its terminator. The result is
  // false for an empty value, so empty and null are the same here. Field number 2 reads bytes 32
  // to 63.
  bool GetFieldData(TField& field, char* destination) override {
    const char* slot = ActiveBuffer() + (field.FieldNo() - 1) * kSlot;
    size_t n = 0;
    while (n < size_t(kSlot) && slot[n] != '\0') ++n;
    std::memcpy(destination, slot, n);
    destination[n] = '\0';
    return n > 0;
  }
  // Changes the active buffer and not Rows, so reading the row again brings back the old value.
  // The slot is cleared first, or a shorter value would keep the tail of the longer one.
  void SetFieldData(TField& field, const char* source) override {
    char* slot = ActiveBuffer() + (field.FieldNo() - 1) * kSlot;
    std::memset(slot, 0, kSlot);
    std::memcpy(slot, source, std::min<size_t>(std::strlen(source), kSlot));
    DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field));
  }

 private:
  // Runs from -1, before the first row, to Count, after the last; values between are indexes into
  // Rows.
  int cursor_ = -1;
};

}  // namespace qv::testing
