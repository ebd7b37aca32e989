// Rows for TableImport given as lists of values, every value usable. With
// `same_again` they say that a pass after the first meets the very rows
// of the one before (as a file read again unchanged does), which lets the
// import skip what the first pass checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/exec_import.h"

namespace qv::testing {

class ImportRowList : public ImportRows {
 public:
  explicit ImportRowList(std::vector<std::vector<std::string>> rows,
                         bool same_again = false)
      : rows_(std::move(rows)), same_again_(same_again) {}
  const ImportRow* Next() override {
    if (at_ == rows_.size()) return nullptr;
    const std::vector<std::string>& values = rows_[at_++];
    row_.values.assign(values.begin(), values.end());
    return &row_;
  }
  int64_t Row() const override { return static_cast<int64_t>(at_) + 1; }
  void RefuseValue(size_t) override { throw std::logic_error("every value is usable"); }
  bool Rewind() override {
    at_ = 0;
    ++rewinds_;
    return true;
  }
  bool ReadAgainAsBefore() const override { return same_again_ && rewinds_ >= 2; }

 private:
  std::vector<std::vector<std::string>> rows_;
  const bool same_again_;
  size_t at_ = 0;
  int rewinds_ = 0;
  ImportRow row_;
};

}  // namespace qv::testing
