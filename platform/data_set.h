// TDataSet is the base of every dataset: a cursor over records whose field
// values a descendant keeps in record buffers of its own layout. The base
// owns the buffers, the field definitions and the fields, and drives the
// descendant through the record-buffer protocol (the protected virtual
// operations below): Open calls InternalOpen and then fetches the first
// record with GetRecord; moving the cursor fetches records into a spare
// buffer that becomes the active one when a record came; a field reads its
// text with GetFieldData from the active buffer.
//
// Views learn of opening, closing, scrolling and field changes through
// DataSetListener. Errors the dataset raises itself are DatabaseError.
//
// A descendant must call Close() in its own destructor: by the time the
// base's destructor runs, the descendant's InternalClose and
// FreeRecordBuffer can no longer be reached.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace qv {

class TDataSet;

enum class TFieldType { ftUnknown, ftString };

// Modes and results of GetRecord.
enum class TGetMode : int { gmCurrent = 0, gmNext = 1, gmPrior = 2 };
enum class TGetResult : int { grOK = 0, grBOF = 1, grEOF = 2, grError = 3 };

// The flag byte a record buffer carries beside its bookmark.
enum class TBookmarkFlag : uint8_t {
  bfCurrent = 0,
  bfBOF = 1,
  bfEOF = 2,
  bfInserted = 3
};

enum class TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll };

// A record buffer: a block the descendant allocates and frees.
using TRecordBuffer = char*;
// A bookmark: BookmarkSize bytes copied out of a record buffer.
using TBookmark = std::vector<uint8_t>;

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int32_t Size = 0;
  bool Required = false;
  int32_t FieldNo = 0;
};

class TFieldDefs {
 public:
  void Clear() { defs_.clear(); }
  void Add(const std::string& name, TFieldType type, int32_t size, bool required,
           int32_t field_no);
  int Count() const { return static_cast<int>(defs_.size()); }
  // Raises ListIndexError outside 0 .. Count() - 1.
  const TFieldDef& operator[](int index) const;

 private:
  std::vector<TFieldDef> defs_;
};

// One field of the dataset's current record. Its value is read from and
// written to the active record buffer through the dataset's protocol.
// Default fields live from an open to the close: a view lets go of its
// TField pointers when it hears DataSetClosed. On a closed or empty
// dataset a field reads as empty and null, and storing into it raises
// DatabaseError.
class TField {
 public:
  TField(TDataSet& data_set, const TFieldDef& def);

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int32_t Size() const { return size_; }
  int32_t FieldNo() const { return field_no_; }
  TDataSet& DataSet() const { return *data_set_; }

  // The value of the active record; empty when it has none.
  std::string AsString() const;
  // True when the active record has no data for this field.
  bool IsNull() const;
  // Stores `text` into the active record buffer (SetFieldData).
  void SetAsString(const std::string& text);

 private:
  TDataSet* data_set_;
  std::string name_;
  TFieldType type_;
  int32_t size_;
  int32_t field_no_;
};

// What a data-aware view hears from the dataset it shows.
class DataSetListener {
 public:
  virtual ~DataSetListener() = default;
  virtual void DataSetOpened(TDataSet&) {}
  virtual void DataSetClosed(TDataSet&) {}
  // The cursor moved, or the active record was fetched anew.
  virtual void DataSetScrolled(TDataSet&) {}
  virtual void FieldChanged(TDataSet&, TField&) {}
};

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;

  // ---- Opening and closing ------------------------------------------------

  // Marks the fields as default ones when the dataset has none (the
  // descendant's InternalOpen then calls CreateFields), calls InternalOpen,
  // allocates the buffers and fetches the first record. On any failure it
  // frees the buffers, closes again through InternalClose and passes the
  // error on. Does nothing when already active.
  void Open();
  // Frees the buffers, calls InternalClose, then tells the listeners. Does
  // nothing when not active.
  void Close();
  bool Active() const { return active_; }

  // ---- Fields -------------------------------------------------------------

  TFieldDefs FieldDefs;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Raises ListIndexError outside 0 .. FieldCount() - 1.
  TField& Fields(int index) const;
  // The field whose name equals `name` with a-z case ignored, or nullptr.
  TField* FindField(const std::string& name) const;
  // As FindField; raises DatabaseError "Field 'name' not found" when none.
  TField& FieldByName(const std::string& name) const;

  // ---- Cursor -------------------------------------------------------------

  void First();
  void Next();
  void Prior();
  void Last();
  // Moves by `distance` records; returns how far it moved. Moving past the
  // last record sets Eof, before the first Bof; the active record stays.
  // Cursor moves on a closed dataset raise DatabaseError.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  // True when the dataset is closed or holds no record.
  bool IsEmpty() const;
  int32_t RecNo() { return GetRecNo(); }
  int32_t RecordCount() { return GetRecordCount(); }

  // 1-based number of the current record, and the move to one.
  virtual int32_t GetRecNo() { return -1; }
  virtual void SetRecNo(int32_t) {}
  virtual int32_t GetRecordCount() { return -1; }

  // ---- Bookmarks ----------------------------------------------------------

  // The bookmark of the active record; empty when there is none.
  TBookmark GetBookmark();
  // Makes the bookmarked record current (InternalGotoBookmark) and fetches
  // it; the descendant's errors (an unknown bookmark) pass through. An
  // empty bookmark does nothing; one of another size is a DatabaseError.
  void GotoBookmark(const TBookmark& bookmark);
  int32_t BookmarkSize() const { return bookmark_size_; }

  // ---- Views --------------------------------------------------------------

  void AddListener(DataSetListener* listener);
  void RemoveListener(DataSetListener* listener);
  // Hands the error being handled to the descendant's InternalHandleException.
  void HandleException() { InternalHandleException(); }

 protected:
  friend class TField;

  // ---- The record-buffer protocol -----------------------------------------

  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) = 0;
  // Size of a buffer's data area (the field slots).
  virtual uint32_t GetRecordSize() = 0;
  virtual void InternalAddRecord(const void* buffer, bool append) = 0;
  virtual void InternalClose() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  virtual void InternalHandleException() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void InternalLast() = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  // Copies the field's text, NUL-terminated, into `destination`, which has
  // room for Size() + 1 bytes; false when the field has no data.
  virtual bool GetFieldData(TField& field, char* destination) = 0;
  // Stores the NUL-terminated `source` into the active record buffer.
  virtual void SetFieldData(TField& field, const char* source) = 0;
  // The text GetFieldData would copy, seen where it lies in the active
  // record buffer (valid until the cursor moves or the field is stored
  // into); empty when the field has no data. A descendant whose buffers
  // can be read so overrides it, and AsString and IsNull then copy a
  // value once, or not at all; nullopt sends them through GetFieldData.
  virtual std::optional<std::string_view> FieldText(TField& /*field*/) {
    return std::nullopt;
  }

  // ---- Services for the descendant ----------------------------------------

  // The buffer of the active record; nullptr while closed.
  TRecordBuffer ActiveBuffer() const;
  // Makes the descendant's cursor agree with the active record
  // (InternalSetToRecord of the active buffer).
  void UpdateCursorPos();
  // Fetches the active record anew: the current record, failing that the
  // next, failing that the prior one; empty when none of them is there.
  void Resync();
  // Tells the listeners; for deFieldChange `info` is the TField*.
  void DataEvent(TDataEvent event, intptr_t info);
  // Raises qv::DatabaseError carrying `message`.
  [[noreturn]] void DatabaseError(const std::string& message) const;

  // True while the fields were made by CreateFields at open (the dataset
  // has no persistent fields).
  bool DefaultFields() const { return default_fields_; }
  // One field per definition of FieldDefs. Raises DatabaseError for an
  // empty name or one that repeats an earlier name with a-z case ignored.
  void CreateFields();
  void DestroyFields();
  // Ties the fields to their definitions (true) or loosens them (false).
  void BindFields(bool binding);
  void SetBookmarkSize(int32_t size) { bookmark_size_ = size; }

 private:
  void CheckActive() const;
  void AllocateBuffers();
  void FreeBuffers();
  // Undoes a failed open: buffers, InternalClose, default fields.
  void AbandonOpen() noexcept;
  // Fetches into the spare buffer and, when a record came, makes it the
  // active one; true when a record came.
  bool Fetch(TGetMode mode, bool do_check);
  // The active buffer holds no record any more.
  void SetEmpty();
  void NotifyOpened();
  void NotifyClosed();
  void NotifyScrolled();

  bool active_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool has_record_ = false;
  bool default_fields_ = false;
  bool bound_ = false;
  int32_t bookmark_size_ = 0;
  TRecordBuffer active_buffer_ = nullptr;
  TRecordBuffer temp_buffer_ = nullptr;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<DataSetListener*> listeners_;
};

}  // namespace qv
