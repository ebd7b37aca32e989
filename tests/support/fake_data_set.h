// A small dataset over rows of strings held in memory, for tests of the
// dataset base and of the views over a dataset. It records the protocol
// calls it receives, counts its live record buffers, and can be made to
// fail its open, a fetch, a row or its close, or to hide its record numbers
// and count, as datasets that only move record by record do.
//
// A record buffer holds one kSlot-byte slot per field, then the 4-byte
// bookmark (row + 1) and the flag byte. The cursor is the row: -1 before
// the first, Count() after the last.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/data_set.h"
#include "platform/errors.h"

namespace qv::testing {

class FakeDataSet : public TDataSet {
 public:
  static constexpr int kSlot = 32;

  FakeDataSet(std::vector<std::string> field_names,
              std::vector<std::vector<std::string>> records)
      : names(std::move(field_names)), rows(std::move(records)) {}
  ~FakeDataSet() override { Close(); }

  // The fields and rows the next open shows.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;

  std::vector<std::string> calls;  // protocol calls, in order
  int live_buffers = 0;
  int internal_closes = 0;
  int cursor = -1;
  bool numbered = true;     // knows its record numbers and count
  bool fail_open = false;   // InternalOpen raises after making the fields
  bool fail_fetch = false;  // GetRecord raises
  bool fail_close = false;  // InternalClose raises
  int fail_row = -1;        // reading this row raises
  int handled = 0;          // errors handed to InternalHandleException
  std::string last_handled;

  int32_t GetRecordCount() override {
    if (!numbered) return -1;
    return opened_ ? Count() : 0;
  }
  int32_t GetRecNo() override {
    if (!numbered) return -1;
    UpdateCursorPos();
    if (cursor < 0) return Count() > 0 ? 1 : 0;
    return cursor + 1;
  }
  void SetRecNo(int32_t value) override {
    if (!numbered || value < 0 || value > Count()) return;
    cursor = value - 1;
    Resync();
  }
  using TDataSet::ActiveBuffer;
  using TDataSet::DefaultFields;
  using TDataSet::Resync;

 protected:
  int Count() const { return static_cast<int>(rows.size()); }
  int32_t DataSize() const { return static_cast<int32_t>(kSlot * names.size()); }

  TRecordBuffer AllocRecordBuffer() override {
    ++live_buffers;
    calls.push_back("Alloc");
    return new char[static_cast<size_t>(DataSize() + 5)]();
  }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    --live_buffers;
    calls.push_back("Free");
    delete[] buffer;
    buffer = nullptr;
  }
  void GetBookmarkData(TRecordBuffer buffer, void* data) override {
    std::memcpy(data, buffer + DataSize(), 4);
  }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override {
    std::memcpy(buffer + DataSize(), data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return static_cast<TBookmarkFlag>(buffer[DataSize() + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override {
    buffer[DataSize() + 4] = static_cast<char>(flag);
  }
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override {
    calls.push_back("GetRecord " + std::to_string(static_cast<int>(mode)));
    if (fail_fetch) throw InOutError("fetch failed");
    int row = cursor;
    if (mode == TGetMode::gmNext) {
      if (row >= Count() - 1) return TGetResult::grEOF;
      ++row;
    } else if (mode == TGetMode::gmPrior) {
      if (row <= 0) return TGetResult::grBOF;
      --row;
    } else if (row < 0 || row >= Count()) {
      if (do_check) DatabaseError("No record");
      return TGetResult::grError;
    }
    cursor = row;
    if (row == fail_row)
      throw qv::DatabaseError("Row " + std::to_string(row) + " is unreadable");
    std::memset(buffer, 0, static_cast<size_t>(DataSize()));
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& value = rows[static_cast<size_t>(row)][i];
      std::memcpy(buffer + kSlot * i, value.data(),
                  std::min<size_t>(value.size(), kSlot));
    }
    const int32_t tag = row + 1;
    SetBookmarkData(buffer, &tag);
    SetBookmarkFlag(buffer, TBookmarkFlag::bfCurrent);
    return TGetResult::grOK;
  }
  uint32_t GetRecordSize() override { return static_cast<uint32_t>(DataSize()); }
  void InternalAddRecord(const void*, bool) override {}
  void InternalClose() override {
    ++internal_closes;
    calls.push_back("InternalClose");
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    opened_ = false;
    cursor = -1;
    if (fail_close) throw InOutError("close failed");
  }
  void InternalDelete() override {}
  void InternalFirst() override {
    calls.push_back("InternalFirst");
    cursor = -1;
  }
  void InternalGotoBookmark(const void* bookmark) override {
    int32_t tag;
    std::memcpy(&tag, bookmark, 4);
    if (tag < 1 || tag > Count()) DatabaseError("Bookmark not found");
    cursor = tag - 1;
  }
  void InternalHandleException() override {
    calls.push_back("InternalHandleException");
    ++handled;
    try {
      if (std::exception_ptr error = std::current_exception())
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
      last_handled = e.what();
    } catch (...) {
      last_handled = "Unknown error";
    }
  }
  void InternalInitFieldDefs() override {
    FieldDefs.Clear();
    for (size_t i = 0; i < names.size(); ++i)
      FieldDefs.Add(names[i], TFieldType::ftString, kSlot, false,
                    static_cast<int32_t>(i + 1));
  }
  void InternalInitRecord(TRecordBuffer buffer) override {
    std::memset(buffer, 0, GetRecordSize());
  }
  void InternalLast() override { cursor = Count(); }
  void InternalOpen() override {
    calls.push_back(std::string("InternalOpen default=") +
                    (DefaultFields() ? "yes" : "no"));
    opened_ = true;
    cursor = -1;
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(4);
    if (fail_open) throw ConvertError("open failed");
  }
  void InternalPost() override {}
  void InternalSetToRecord(TRecordBuffer buffer) override {
    calls.push_back("InternalSetToRecord");
    InternalGotoBookmark(buffer + DataSize());
  }
  bool IsCursorOpen() override { return opened_; }
  bool GetFieldData(TField& field, char* destination) override {
    const char* slot = ActiveBuffer() + kSlot * (field.FieldNo() - 1);
    const size_t n = strnlen(slot, kSlot);
    std::memcpy(destination, slot, n);
    destination[n] = '\0';
    return n > 0;
  }
  void SetFieldData(TField& field, const char* source) override {
    char* slot = ActiveBuffer() + kSlot * (field.FieldNo() - 1);
    std::memset(slot, 0, kSlot);
    std::memcpy(slot, source, std::min<size_t>(std::strlen(source), kSlot));
    DataEvent(TDataEvent::deFieldChange, reinterpret_cast<intptr_t>(&field));
  }

 private:
  bool opened_ = false;
};

}  // namespace qv::testing
