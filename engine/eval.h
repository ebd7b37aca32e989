// tEval is the one WHERE condition of a statement: field, operator and
// value, resolved against the table's fields at its header line and then
// tested against each record's values.
#pragma once

#include <cstdint>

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

  int32_t FieldIndex = -1;
  StringList Condition;
  const StringList* FieldNames = nullptr;    // not owned: the statement grid's
  const StringList* FieldTypes = nullptr;    // not owned: the statement grid's
  const StringList* RecordValues = nullptr;  // not owned: the record under test
};

// The LIKE pattern test, with "%" as the only wildcard and only at either
// end of the pattern. Raises ConvertError for an empty pattern.
bool LikeMatches(const std::string& value, const std::string& pattern);

}  // namespace qv
