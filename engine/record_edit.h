// Changing one record of a result without writing the UPDATE by hand: which
// table the rows of a result come from, the record a row stands for, and
// the script that sets its changed fields, one UPDATE per field
// (UPDATE t SET f = 'v' WHERE id = N), followed by the SELECT that gave the
// result, so that the run shows the record as it now is.
//
// A result can be edited only when it is the result of a SELECT (the last
// statement of its script) from a table whose first field is an
// auto-increment id, and its columns include that field. A value is
// written so that the tokenizer gives it back whole: in single quotes
// when it holds no operator character and no single quote, else in double
// quotes. A value no statement can carry (a double quote, a "#", which
// starts a comment even in quotes), one a table cannot hold ("<", CR, LF)
// and one its field's type cannot read are refused with the reason before
// anything runs.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// Where the rows of a result come from.
struct EditableResult {
  std::string table;  // the table's name, as the folder spells its file
  std::string file;   // its table file
  std::vector<std::string> fields;
  std::vector<std::string> types;
  int id_column = -1;       // the result column holding the id field
  std::string select_text;  // the SELECT, as the script spells it
};

// The source of the result of `script` in `folder`, a result of
// `columns` columns; nothing when it cannot be edited.
std::optional<EditableResult> EditableSource(const std::string& folder,
                                             const std::string& script, int columns);

// The record of `source` whose id is `id`, one value per field, or the
// reason it cannot be edited (none, or several, records hold that id).
struct RecordLookup {
  std::vector<std::string> values;
  std::string fault;
};
RecordLookup FindRecordById(const std::string& folder, const EditableResult& source,
                            const std::string& id);

// The script that gives record `id` the values in `changes` (a field's
// index and its new value), or the reason the first change that cannot be
// made is refused, with an empty script.
struct RecordEdit {
  std::string script;
  std::string refusal;
};
RecordEdit BuildRecordEdit(const EditableResult& source, const std::string& id,
                           const std::vector<std::pair<int, std::string>>& changes);

}  // namespace qv
