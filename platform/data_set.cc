#include "platform/data_set.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

// ---- Field definitions ------------------------------------------------------

void TFieldDefs::Add(const std::string& name, TFieldType type, int32_t size,
                     bool required, int32_t field_no) {
  defs_.push_back(TFieldDef{name, type, size, required, field_no});
}

const TFieldDef& TFieldDefs::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
  return defs_[static_cast<size_t>(index)];
}

// ---- Fields -----------------------------------------------------------------

TField::TField(TDataSet& data_set, const TFieldDef& def)
    : data_set_(&data_set),
      name_(def.Name),
      type_(def.DataType),
      size_(def.Size),
      field_no_(def.FieldNo) {}

namespace {

// A destination for GetFieldData of `size` + 1 bytes. It is not cleared:
// only what the descendant writes is touched, so a field sized to a long
// value costs only as much as the value read.
std::unique_ptr<char[]> FieldDestination(int32_t size) {
  const size_t room = static_cast<size_t>(std::max(size, 0)) + 1;
  std::unique_ptr<char[]> data(new char[room]);
  data[0] = '\0';
  data[room - 1] = '\0';
  return data;
}

}  // namespace

std::string TField::AsString() const {
  if (data_set_->IsEmpty()) return "";
  TField& field = const_cast<TField&>(*this);
  if (const std::optional<std::string_view> text = data_set_->FieldText(field))
    return std::string(*text);
  // The descendant writes at most Size() bytes and a NUL.
  const std::unique_ptr<char[]> data = FieldDestination(size_);
  if (!data_set_->GetFieldData(field, data.get())) return "";
  return std::string(data.get());
}

bool TField::IsNull() const {
  if (data_set_->IsEmpty()) return true;
  TField& field = const_cast<TField&>(*this);
  if (const std::optional<std::string_view> text = data_set_->FieldText(field))
    return text->empty();
  const std::unique_ptr<char[]> data = FieldDestination(size_);
  return !data_set_->GetFieldData(field, data.get());
}

void TField::SetAsString(const std::string& text) {
  if (data_set_->IsEmpty())
    data_set_->DatabaseError("Field '" + name_ + "' has no record to store into");
  data_set_->SetFieldData(*this, text.c_str());
}

// ---- Dataset ----------------------------------------------------------------

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// The descendant has closed the dataset in its own destructor; the fields
// are values and go with the base.
TDataSet::~TDataSet() = default;

void TDataSet::CheckActive() const {
  if (!active_) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::Open() {
  if (active_) return;
  default_fields_ = FieldCount() == 0;
  try {
    InternalOpen();
    // The record size is known only now.
    AllocateBuffers();
    bof_ = true;
    eof_ = true;
    has_record_ = false;
    InternalFirst();
    if (Fetch(TGetMode::gmNext, true)) eof_ = false;
  } catch (...) {
    AbandonOpen();
    throw;
  }
  active_ = true;
  NotifyOpened();
}

void TDataSet::AbandonOpen() noexcept {
  FreeBuffers();
  // The error that failed the open is the one the caller hears.
  try {
    InternalClose();
  } catch (...) {
  }
  if (default_fields_) DestroyFields();
  bound_ = false;
  SetEmpty();
}

void TDataSet::Close() {
  if (!active_) return;
  active_ = false;
  SetEmpty();
  FreeBuffers();
  InternalClose();
  NotifyClosed();
}

void TDataSet::AllocateBuffers() {
  active_buffer_ = AllocRecordBuffer();
  temp_buffer_ = AllocRecordBuffer();
}

void TDataSet::FreeBuffers() {
  if (active_buffer_) FreeRecordBuffer(active_buffer_);
  if (temp_buffer_) FreeRecordBuffer(temp_buffer_);
  active_buffer_ = nullptr;
  temp_buffer_ = nullptr;
}

void TDataSet::SetEmpty() {
  has_record_ = false;
  bof_ = true;
  eof_ = true;
}

bool TDataSet::Fetch(TGetMode mode, bool do_check) {
  if (GetRecord(temp_buffer_, mode, do_check) != TGetResult::grOK) return false;
  std::swap(active_buffer_, temp_buffer_);
  has_record_ = true;
  return true;
}

// ---- Fields -----------------------------------------------------------------

TField& TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
  return *fields_[static_cast<size_t>(index)];
}

TField* TDataSet::FindField(const std::string& name) const {
  for (const auto& field : fields_)
    if (SameText(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (!field) DatabaseError("Field '" + name + "' not found");
  return *field;
}

void TDataSet::CreateFields() {
  // Built aside and taken over whole, so a refused name leaves no fields.
  std::vector<std::unique_ptr<TField>> made;
  // The names so far, upper-cased: one look-up per field finds a repeat.
  std::unordered_set<std::string> names;
  for (const auto& earlier : fields_) names.insert(UpperCase(earlier->FieldName()));
  for (int i = 0; i < FieldDefs.Count(); ++i) {
    const TFieldDef& def = FieldDefs[i];
    if (def.Name.empty())
      DatabaseError("Field " + std::to_string(i + 1) + " has an empty name");
    if (!names.insert(UpperCase(def.Name)).second)
      DatabaseError("Duplicate field name '" + def.Name + "'");
    made.push_back(std::make_unique<TField>(*this, def));
  }
  for (auto& field : made) fields_.push_back(std::move(field));
}

void TDataSet::DestroyFields() {
  fields_.clear();
  bound_ = false;
}

void TDataSet::BindFields(bool binding) {
  bound_ = binding;
}

// ---- Cursor -----------------------------------------------------------------

bool TDataSet::IsEmpty() const {
  return !active_ || !has_record_;
}

void TDataSet::First() {
  CheckActive();
  InternalFirst();
  if (Fetch(TGetMode::gmNext, true)) {
    bof_ = true;
    eof_ = false;
  } else {
    SetEmpty();
  }
  NotifyScrolled();
}

void TDataSet::Last() {
  CheckActive();
  InternalLast();
  if (Fetch(TGetMode::gmPrior, true)) {
    bof_ = false;
    eof_ = true;
  } else {
    SetEmpty();
  }
  NotifyScrolled();
}

void TDataSet::Next() {
  CheckActive();
  if (!eof_) MoveBy(1);
}

void TDataSet::Prior() {
  CheckActive();
  if (!bof_) MoveBy(-1);
}

int TDataSet::MoveBy(int distance) {
  CheckActive();
  if (!has_record_ || distance == 0) return 0;
  if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  // The descendant's cursor may have moved since the active record came
  // (a bookmark look-up, a record number read); start from the record shown.
  UpdateCursorPos();
  bof_ = false;
  eof_ = false;
  // Counted in 64 bits: the distance INT_MIN has no 32-bit opposite.
  int64_t moved = 0;
  const TGetMode mode = distance > 0 ? TGetMode::gmNext : TGetMode::gmPrior;
  const int64_t steps = distance > 0 ? int64_t{distance} : -int64_t{distance};
  while (moved < steps) {
    if (!Fetch(mode, true)) {
      (distance > 0 ? eof_ : bof_) = true;
      // The cursor stays on the record shown.
      UpdateCursorPos();
      break;
    }
    ++moved;
  }
  NotifyScrolled();
  return static_cast<int>(distance > 0 ? moved : -moved);
}

// ---- Bookmarks --------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  if (IsEmpty() || bookmark_size_ <= 0) return {};
  if (GetBookmarkFlag(active_buffer_) != TBookmarkFlag::bfCurrent) return {};
  TBookmark bookmark(static_cast<size_t>(bookmark_size_));
  GetBookmarkData(active_buffer_, bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  if (bookmark.empty()) return;
  if (static_cast<int32_t>(bookmark.size()) != bookmark_size_)
    DatabaseError("Invalid bookmark");
  InternalGotoBookmark(bookmark.data());
  Resync();
}

// ---- Services for the descendant --------------------------------------------

TRecordBuffer TDataSet::ActiveBuffer() const {
  return active_buffer_;
}

void TDataSet::UpdateCursorPos() {
  if (active_ && has_record_) InternalSetToRecord(active_buffer_);
}

void TDataSet::Resync() {
  if (!active_) return;
  if (Fetch(TGetMode::gmCurrent, false) || Fetch(TGetMode::gmNext, true) ||
      Fetch(TGetMode::gmPrior, true)) {
    bof_ = false;
    eof_ = false;
  } else {
    SetEmpty();
  }
  NotifyScrolled();
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  if (event == TDataEvent::deFieldChange) {
    TField* field = reinterpret_cast<TField*>(info);
    if (!field) return;
    auto listeners = listeners_;
    for (DataSetListener* listener : listeners) listener->FieldChanged(*this, *field);
  } else {
    NotifyScrolled();
  }
}

void TDataSet::DatabaseError(const std::string& message) const {
  throw qv::DatabaseError(message);
}

// ---- Views ------------------------------------------------------------------

void TDataSet::AddListener(DataSetListener* listener) {
  if (listener &&
      std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TDataSet::RemoveListener(DataSetListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                   listeners_.end());
}

// A listener may add or remove listeners while it is told; it is told from
// a copy of the list.
void TDataSet::NotifyOpened() {
  auto listeners = listeners_;
  for (DataSetListener* listener : listeners) listener->DataSetOpened(*this);
}

void TDataSet::NotifyClosed() {
  auto listeners = listeners_;
  for (DataSetListener* listener : listeners) listener->DataSetClosed(*this);
}

void TDataSet::NotifyScrolled() {
  auto listeners = listeners_;
  for (DataSetListener* listener : listeners) listener->DataSetScrolled(*this);
}

}  // namespace qv
