// tEval is the one WHERE condition of a statement: field, operator and
// value, resolved against the table's fields at its header line and then
// tested against each record's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace qv {

class tEval {
 public:
  // Sets FieldIndex to the first field whose name equals Condition item 0
  // (a-z case ignored); logs "Error: Unknown field name in WHERE clause"
  // when there is none. Raises ListIndexError when Condition is empty and
  // the table has fields.
  void ResolveField();
  // Tests RecordValues against the condition. Raises ListIndexError for a
  // missing field (FieldIndex -1) or fewer than three condition tokens;
  // conversion failures and an empty LIKE pattern are logged as
  // "Error: in WHERE clause" and give false.
  bool Matches();
  // The same test of a record whose values are views (RecordValues is not
  // used), so that a record read in place needs no copy of its values.
  bool Matches(const std::vector<std::string_view>& values);

  // The test of one value of a record of `field_count` values, made
  // without reporting anything, so that it may run on any thread while
  // the condition is not changed: whether the record qualifies, in
  // `matches`; false when the record's test would fail (and be reported
  // by Matches). Only once ReadyForQuietTests(field_count): the condition
  // has been prepared by a first test and names one of the values.
  bool QuietTest(std::string_view v, bool& matches) const;
  bool ReadyForQuietTests(int field_count) const;

  // Condition item 0, the field the condition names; empty when none.
  const std::string& FieldName() const;

  int32_t FieldIndex = -1;
  StringList Condition;
  const StringList* FieldNames = nullptr;    // not owned: the statement grid's
  const StringList* FieldTypes = nullptr;    // not owned: the statement grid's
  const StringList* RecordValues = nullptr;  // not owned: the record under test
  std::string Table;                         // the table file, for cause lines

  // The records whose test failed (each reported, none of them
  // qualifying), the first of them named by its first field ("id 6"),
  // and the reason its test gave.
  int64_t FailedTests = 0;
  std::string FirstFailedRecord;
  std::string FirstFailureReason;

 private:
  // What the test of every record shares, worked out at the first record
  // with a value and kept, so that the condition's value is converted once
  // per statement and not once per record: the operator, how the field
  // compares, the value without its quotes, and as a whole number when it
  // is one. (A condition is not changed once its test has begun.)
  enum class Operator : uint8_t { kGreater, kLess, kEqual, kLike, kOther };
  enum class Kind : uint8_t { kText, kNumber, kNoType };
  void Prepare(const std::string& op, std::string_view value);
  // The test of the value of the condition's field.
  bool MatchesValue(std::string_view v);
  // The test of a value once prepared; kFailed, with why in `reason`
  // unless it is null, when the record cannot be tested.
  enum class Outcome : uint8_t { kFalse, kTrue, kFailed };
  Outcome TestValue(std::string_view v, std::string* reason) const;
  // Reports a record whose test failed, and keeps the first reason.
  void Failed(const std::string& reason);
  // Names the record of the first failed test by its first value.
  void NameFirstFailed(std::string_view first_value);
  // The type name of the field; only for a field that has one.
  const std::string& TypeName() const;
  bool prepared_ = false;
  Operator operator_ = Operator::kOther;
  Kind kind_ = Kind::kNoType;
  bool number_valid_ = false;
  int32_t number_ = 0;
  std::string number_error_;  // why the value is no whole number
  std::string value_;         // the condition's value without its quotes
};

// The LIKE pattern test, with "%" as the only wildcard and only at either
// end of the pattern. Raises ConvertError for an empty pattern.
bool LikeMatches(std::string_view value, std::string_view pattern);

}  // namespace qv
