#include "engine/table_files.h"

#include <climits>

#include "engine/cause.h"

namespace qv {

// A name with "/" would reach outside the database folder, and one with a
// NUL byte would be cut short by the file system into another name.
bool IsSafeTableName(std::string_view name) {
  return name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string UnsafeTableName(std::string_view name) {
  // A name with "/" can only come in double quotes, which it keeps.
  return "the table name " + (name.starts_with('"') ? std::string(name) : Quoted(name)) +
         (name.find('/') != std::string_view::npos ? " holds a \"/\""
                                                   : " holds a NUL byte");
}

std::string TableNameFault(std::string_view table_file) {
  if (!IsSafeTableName(TableNameOf(table_file)))
    return UnsafeTableName(TableNameOf(table_file));
  // A table whose backup name would not fit in a folder entry could never
  // be changed or dropped; scratch names are cut to fit, so they never fail.
  if (BackupFileName(table_file).size() > NAME_MAX)
    return "the name is too long for the table's backup file";
  return "";
}

}  // namespace qv
