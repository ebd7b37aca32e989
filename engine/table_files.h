// The names of the files of a database folder. A table is the file of its
// name followed by kTableExtension; the backup a change keeps of it is the
// table file name followed by kBackupExtension. Beside them the folder
// holds the hidden lock file and scratch files (platform/hidden_files.h,
// included here, since the file layer names those itself).
//
// A file's path is always the folder, which ends in "/", followed by one of
// these names, with nothing put in between.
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

}  // namespace qv
