// The record-level difference of two versions of a table file: which
// records were added and removed, and of each record in both which fields
// changed, records matched as the merge matches them
// (engine/table_records.h): by id in a table whose first field is
// auto-increment, by the whole record in any other. Values are the bytes
// the engine reads; putting them into words is the caller's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/table_records.h"

namespace qv {

struct FieldChange {
  std::string field;
  std::string old_value;
  std::string new_value;
};

struct RecordChange {
  enum class Kind { kAdded, kRemoved, kChanged };
  Kind kind = Kind::kChanged;
  // The record's id, or, in a table without ids, its place (from 1) in the
  // version that holds it.
  std::string id;
  bool by_place = false;
  // kChanged: only the fields that changed; kAdded and kRemoved: every
  // field with its value (in new_value and old_value).
  std::vector<FieldChange> fields;
};

struct TableDiff {
  // The two headers, and whether their field lists or types differ.
  TableShape old_shape, new_shape;
  bool fields_changed = false;
};

// Compares `old_path` with `new_path`: `header` is called once with the
// headers, then `change` for each record that differs, in the new
// version's order, the removed ones last in the old version's order.
// Returns whether the two differ at all. Raises what RecordReader raises.
bool DiffTables(const std::string& old_path, const std::string& new_path,
                const std::function<void(const TableDiff&)>& header,
                const std::function<void(const RecordChange&)>& change);

}  // namespace qv
