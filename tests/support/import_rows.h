// Rows for TableImport given as lists of values, every value usable. They
// are read from the first again as often as asked (kTwice); or they also
// say that a pass after the first meets the very rows of the one before,
// as a file read again unchanged does, which lets the import skip what
// the first pass checked (kTwiceSame); or they can also be counted before
// they are read (kCounted), which lets the import read them once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/exec_import.h"

namespace qv::testing {

class ImportRowList : public ImportRows {
 public:
  enum Reading { kTwice, kTwiceSame, kCounted };
  explicit ImportRowList(std::vector<std::vector<std::string>> rows,
                         Reading reading = kTwice)
      : rows_(std::move(rows)), reading_(reading) {}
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
  bool ReadAgainAsBefore() const override {
    return reading_ != kTwice && rewinds_ >= (reading_ == kCounted ? 1 : 2);
  }
  std::optional<int64_t> CountRows() override {
    if (reading_ != kCounted) return std::nullopt;
    at_ = 0;
    ++rewinds_;
    return static_cast<int64_t>(rows_.size());
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  const Reading reading_;
  size_t at_ = 0;
  int rewinds_ = 0;
  ImportRow row_;
};

}  // namespace qv::testing
