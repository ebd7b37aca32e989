// An ordered list of 8-bit strings, each carrying a 32-bit tag (0 when
// unset). Most engine classes are built on it: the result grid, the
// tokenizer, the field splitter and the log. Every indexed access is
// checked and raises ListIndexError outside 0 .. Count() - 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class StringList {
 public:
  StringList() = default;
  StringList(std::initializer_list<std::string> items);
  virtual ~StringList() = default;
  StringList(const StringList&) = default;
  StringList& operator=(const StringList&) = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // Appends an item; returns its index.
  virtual int Add(std::string text);
  // Appends a copy of `text` as an item with no tag, without making a
  // string first.
  void AddText(std::string_view text) { items_.push_back(Item{std::string(text), 0}); }
  int AddWithTag(std::string text, int32_t tag);
  // Inserts before `index`; `index` may be Count() to append.
  void Insert(int index, std::string text);
  void Delete(int index);
  // Deletes the `count` items from `index` on, in one step; every one of
  // them must exist.
  void DeleteRange(int index, int count);
  void Clear() { items_.clear(); }

  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  void Put(int index, std::string text);
  // Assigns `text` into the item's own storage, which keeps its capacity:
  // no allocation once the item has held a text as long.
  void PutInPlace(int index, std::string_view text) {
    Check(index);
    items_[index].text.assign(text);
  }
  // Moves the item's text out, leaving the item empty (its tag stays).
  std::string Take(int index) {
    Check(index);
    return std::move(items_[index].text);
  }
  int32_t Tag(int index) const;
  void SetTag(int index, int32_t tag);

  // Exchanges the contents (texts and tags) with `other`'s, copying none.
  void Swap(StringList& other) noexcept { items_.swap(other.items_); }
  // Replaces the contents with a copy of `other`'s texts and tags.
  void Assign(const StringList& other);

  // First item equal to `text` with a-z case ignored; -1 when none.
  int IndexOf(std::string_view text) const;
  // First item whose tag is `tag`; -1 when none.
  virtual int IndexOfObject(int32_t tag) const;

  // Every item followed by CR LF.
  std::string Text() const;

  // Reserve room for `n` items (no change in content).
  void Reserve(int n) { items_.reserve(n); }

 private:
  struct Item {
    std::string text;
    int32_t tag = 0;
  };
  void Check(int index) const;
  std::vector<Item> items_;
};

}  // namespace qv
