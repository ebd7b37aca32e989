// Reading whole table files for the runner's own commands (--export, the
// shell's .tables and .schema): the records are read front to back the
// way SELECT * reads them, through the engine's codec, but all of them,
// one at a time, so that a table of any size costs the memory of one
// record. A block in the layout the engine writes is read where it lies
// in the reader's buffer, its values left there; any other block is read
// line by line, with the same values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/str_grid.h"
#include "platform/string_list.h"
#include "platform/text_file.h"

namespace qv::app {

class TableScan {
 public:
  // Opens `path` and reads up to its header line (the first line that is
  // one). Raises InOutError when the file cannot be read.
  explicit TableScan(const std::string& path);

  // The header line's field names and types.
  const StringList& FieldNames() const { return grid_.FieldNames; }
  const StringList& FieldTypes() const { return grid_.FieldTypes; }
  // The next record's values (one per field) into Values(); false at the end.
  bool Next();
  // The values of the record Next() read, valid until the next call: views
  // into the reader's buffer or into storage of the scan's own.
  const std::vector<std::string_view>& Values() const { return views_; }

 private:
  TextReader source_;
  TStrGrid grid_;
  StringList values_;  // a block read line by line
  std::vector<std::string_view> views_;
  std::string_view pending_;  // a record line met before the header ended the search
  bool has_pending_ = false;
};

// The table files of `folder` ("NAME.xml", the extension in any case),
// sorted by name; hidden entries and folders are left out. Raises
// InOutError when the folder cannot be listed.
std::vector<std::string> TableFiles(const std::string& folder);

// The table name of a table file name: the name without ".xml".
std::string TableNameOf(const std::string& file);

// The table file of table `name` in `folder`, found as statements find
// it (a-z case ignored); empty when there is none.
std::string FindTable(const std::string& folder, const std::string& name);

}  // namespace qv::app
