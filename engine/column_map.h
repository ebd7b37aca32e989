// ColumnMap ties the positions of a statement's list (listed columns or
// values) to field indexes of the table. A position that was never set
// has no field; INSERT reads such a position as field 0, SELECT as no field.
#pragma once

#include <optional>
#include <vector>

namespace qv {

class ColumnMap {
 public:
  void Set(int position, int field) {
    if (position < 0) return;
    if (position >= static_cast<int>(entries_.size())) entries_.resize(position + 1);
    entries_[position] = field;
  }
  std::optional<int> Get(int position) const {
    if (position < 0 || position >= static_cast<int>(entries_.size()))
      return std::nullopt;
    return entries_[position];
  }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::optional<int>> entries_;
};

}  // namespace qv
