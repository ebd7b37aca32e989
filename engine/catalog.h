// The tables of a database folder as the runner's own commands and the
// window's schema pane see them: which table files the folder holds, how a
// table name is found among them, and each table's fields, types and
// record count, all read through the engine's codec.
//
// TableScan reads a whole table front to back the way SELECT * reads it,
// but every record, one at a time, so that a table of any size costs the
// memory of one record. A block in the layout the engine writes is read
// where it lies in the reader's buffer, its values left there; any other
// block is read line by line, with the same values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/str_grid.h"
#include "platform/file_system.h"
#include "platform/string_list.h"
#include "platform/text_file.h"

namespace qv {

class TableScan {
 public:
  // Opens `path` and reads up to its header line (the first line that is
  // one). Raises InOutError when the file cannot be read, and ConvertError
  // for a header whose lastid is not a whole number.
  explicit TableScan(const std::string& path);

  // The header line's field names and types.
  const StringList& FieldNames() const { return grid_.FieldNames; }
  const StringList& FieldTypes() const { return grid_.FieldTypes; }
  // The same as texts of their own.
  std::vector<std::string> FieldNameTexts() const;
  std::vector<std::string> FieldTypeTexts() const;
  // The header's lastid, the last id handed out; empty without one.
  std::optional<int32_t> LastId() const { return last_id_; }
  // The next record's values (one per field) into Values(); false at the end.
  bool Next();
  // The values of the record Next() read, valid until the next call: views
  // into the reader's buffer or into storage of the scan's own.
  const std::vector<std::string_view>& Values() const { return views_; }
  // Whether that record's block was longer than a few KiB: only such a
  // record can hold a long value.
  bool Long() const { return long_; }
  // The bytes of that record's block, line ends included, when it was in
  // the written layout (so that they are what writing its values gives);
  // empty otherwise. Valid as Values() is.
  std::string_view Raw() const { return raw_; }
  // Whether a header line was found (a file without one has no fields).
  bool HasHeader() const { return has_header_; }
  // Whether a line passed over so far was a merge's conflict marker
  // (engine/merge_markers.h).
  bool HoldsMarkers() const { return markers_; }

 private:
  TextReader source_;
  TStrGrid grid_;
  StringList values_;  // a block read line by line
  std::vector<std::string_view> views_;
  std::string_view pending_;  // a record line met before the header ended the search
  bool has_pending_ = false;
  bool long_ = false;
  std::string_view raw_;
  bool has_header_ = false;
  bool markers_ = false;
  std::optional<int32_t> last_id_;
};

// The table files of `folder` ("NAME.xml", the extension in any case),
// sorted by name; hidden entries and anything but regular files are left
// out. Raises InOutError when the folder cannot be listed.
std::vector<std::string> TableFiles(const std::string& folder);

// The table name of a table file the folder lists (see TableFiles): the
// name without its last four bytes, the extension in any letter case.
std::string ListedTableName(const std::string& file);

// The table file of table `name` in `folder`, found as statements find
// it (a-z case ignored); empty when there is none or the name could not
// be a table's.
std::string FindTable(const std::string& folder, const std::string& name);

// One table as the catalog describes it.
struct TableInfo {
  std::string file;                 // as the folder spells it
  std::string name;                 // ListedTableName(file)
  std::vector<std::string> fields;  // as the header spells them
  std::vector<std::string> types;   // may be fewer or more than the fields
  // The records a TableScan of the whole table gives, the same ones an
  // export writes; only when asked for, since it reads the whole file.
  std::optional<int64_t> records;
  // Why the table could not be read (ListTables only); empty when it was.
  std::string fault;
  // Whether the records read hold a merge's conflict markers.
  bool markers = false;
};

// Reads table file `file` of `folder`: its header, and with
// `count_records` the whole table. Raises what TableScan raises.
TableInfo DescribeTable(const std::string& folder, const std::string& file,
                        bool count_records);

// Every table of the folder, in the order of TableFiles.
std::vector<TableInfo> DescribeTables(const std::string& folder, bool count_records);

// The same, but a table that cannot be read is listed all the same, with
// its name and the reason in `fault`; only a folder that cannot be listed
// raises (InOutError). A stop request (CancelledError) is passed on.
std::vector<TableInfo> ListTables(const std::string& folder, bool count_records);

// ListTables with record counts for a view that is refreshed often: a
// table is read whole again only when its file is no longer the one last
// counted (another file, size or time of change); the others are counted
// from memory and only their header read.
class CatalogCache {
 public:
  std::vector<TableInfo> Describe(const std::string& folder);

 private:
  struct Counted {
    FileIdentity identity;
    int64_t records = 0;
    bool markers = false;
  };
  std::string folder_;
  std::map<std::string, Counted> counted_;  // by file name
};

}  // namespace qv
