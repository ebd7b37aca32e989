/*
 * Keeps texts in order in one vector, each paired with an integer tag that is 0 until another is
 * given. Positions count from 0 and are checked before the vector is touched, so a ListIndexError
 * leaves the list as it was. Searches scan from the front and return -1 for no match.
 */
#include "platform/string_list.h"

#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

StringList::StringList(std::initializer_list<std::string> items) {
  for (const auto& s : items) items_.push_back({s, 0});
}

void StringList::Check(int index) const {
  if (index < 0 || index >= Count())
    throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
}

int StringList::Add(std::string text) {
  items_.push_back({std::move(text), 0});
  return Count() - 1;
}

int StringList::AddWithTag(std::string text, int32_t tag) {
  items_.push_back({std::move(text), tag});
  return Count() - 1;
}

void StringList::Insert(int index, std::string text) {
  // Count() itself is allowed here and appends; Check would refuse it.
  if (index < 0 || index > Count())
    throw ListIndexError("List index out of bounds (" + std::to_string(index) + ")");
  items_.insert(items_.begin() + index, Item{std::move(text), 0});
}

void StringList::Delete(int index) {
  Check(index);
  items_.erase(items_.begin() + index);
}

void StringList::DeleteRange(int index, int count) {
  if (count <= 0) return;
  Check(index);
  // With 5 items, index 3 and count 3 checks position 5 and raises with nothing removed.
  Check(index + count - 1);
  items_.erase(items_.begin() + index, items_.begin() + index + count);
}

const std::string& StringList::Get(int index) const {
  Check(index);
  // The reference is good only until the list next grows, shrinks or is assigned.
  return items_[index].text;
}

void StringList::Put(int index, std::string text) {
  Check(index);
  items_[index].text = std::move(text);
}

int32_t StringList::Tag(int index) const {
  Check(index);
  return items_[index].tag;
}

void StringList::SetTag(int index, int32_t tag) {
  Check(index);
  items_[index].tag = tag;
}

void StringList::Assign(const StringList& other) {
  if (this != &other) items_ = other.items_;
}

int StringList::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[i].text, text)) return i;
  return -1;
}

int StringList::IndexOfObject(int32_t tag) const {
  // Items added without a tag hold 0, so a search for 0 can find them.
  for (int i = 0; i < Count(); ++i)
    if (items_[i].tag == tag) return i;
  return -1;
}

std::string StringList::Text() const {
  std::string out;
  for (const auto& item : items_) {
    // The last item gets a CR LF too; an empty list gives an empty text.
    out += item.text;
    out += "\r\n";
  }
  return out;
}

}  // namespace qv
