// The names of the files of a database folder. A table is the file of its
// name followed by kTableExtension; the backup a change keeps of it is the
// table file name followed by kBackupExtension. Beside them the folder
// holds the hidden lock file and scratch files (platform/hidden_files.h,
// included here, since the file layer names those itself).
//
// A file's path is always the folder, which ends in "/", followed by one of
// these names, with nothing put in between. Which table names may reach
// the file system at all is said here too.
#pragma once

#include <string>
#include <string_view>

#include "platform/hidden_files.h"

namespace qv {

inline constexpr std::string_view kTableExtension = ".xml";
inline constexpr std::string_view kBackupExtension = ".bak";

// The table file name of the table `table`, as spelled.
inline std::string TableFileName(std::string_view table) {
  std::string name(table);
  name += kTableExtension;
  return name;
}

// The backup file name of the table file `table_file`.
inline std::string BackupFileName(std::string_view table_file) {
  std::string name(table_file);
  name += kBackupExtension;
  return name;
}

// The table name of a table file name: `table_file` without its extension,
// as spelled; a name that does not end in it exactly is left whole.
inline std::string_view TableNameOf(std::string_view table_file) {
  if (table_file.ends_with(kTableExtension))
    table_file.remove_suffix(kTableExtension.size());
  return table_file;
}

// Whether a table name from a statement may reach the file system: it must
// not hold "/" or a NUL byte, so it always names a file inside the folder.
bool IsSafeTableName(std::string_view name);
// Why CREATE TABLE refuses to make the table file `table_file` (a name
// that is not safe, or one whose backup name would not fit in a folder
// entry); empty when it is a name a table may have.
std::string TableNameFault(std::string_view table_file);
// Why IsSafeTableName refuses `name`, for a cause line.
std::string UnsafeTableName(std::string_view name);

}  // namespace qv
