// The three-way merge of one table file: the version both sides started
// from (base), ours and theirs, merged record by record and field by
// field into one table in the stored layout.
//
// Records are matched by identity (engine/table_records.h). A field
// changed on one side takes that side's value; changed on both to the
// same value it is settled; changed on both to different values it is a
// conflict. A record added on one side is added; deleted on one side and
// unchanged on the other it is deleted; deleted on one side and changed
// on the other it is a conflict. Both sides adding a record under the same
// id (two clones that each inserted) is no conflict: ours keeps the id and
// theirs' record gets a new one after every id either side has used.
// Records keep our order; records only theirs added follow, in their
// order. Two versions whose field lists or types differ (a table made anew
// on one side) are one conflict for the whole table, and ours is kept.
//
// What is not settled is written into the file, between the marker lines
// of engine/merge_markers.h, so nothing of either side is lost and the
// table stays readable while a person resolves it.
//
// When the ids of all three files ascend, as the engine writes them, the
// records are streamed in id order and memory holds only the records
// theirs added; otherwise the files are read into memory whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct MergeOutcome {
  // Records written between marker lines.
  int conflicts = 0;
  // The two sides' field lists or types differ: ours was kept whole.
  bool fields_conflict = false;
  // Records theirs added under an id ours added too, and their new ids.
  struct Renumbered {
    std::string old_id;
    int64_t new_id = 0;
  };
  std::vector<Renumbered> renumbered;
  // Record blocks written, both blocks of a conflict counted.
  int64_t records = 0;
  // Whether the records were streamed in id order.
  bool streamed = false;
  // Ours or theirs held the marker lines of a conflict left unresolved by
  // an earlier merge: its records are merged as any others (both blocks
  // are records to a reader), but the merge is not clean, so that version
  // control still asks for the file to be resolved.
  bool old_markers = false;
  bool Clean() const { return conflicts == 0 && !fields_conflict && !old_markers; }
};

// Merges the table files `base`, `ours` and `theirs` and writes the result
// to `target` (which may be `ours`), replacing it whole only once it is
// complete. An empty `base` file stands for a table both sides made.
// Raises InOutError when a file cannot be read or written or is no table
// file, ConvertError for a lastid that is not a whole number; `target` is
// then as it was.
MergeOutcome MergeTables(const std::string& base, const std::string& ours,
                         const std::string& theirs, const std::string& target);

}  // namespace qv
