#include "engine/export_target.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/table_files.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/text.h"

namespace qv {

namespace {

// What a file name is among the files of a database folder, as a change
// names them; nullptr when it is none of them.
const char* KindOfName(std::string_view name) {
  const std::string upper = UpperCase(name);
  const std::string table = UpperCase(kTableExtension);
  const std::string backup = table + UpperCase(kBackupExtension);
  if (upper.size() > backup.size() && upper.ends_with(backup)) return "the backup";
  if (upper.size() > table.size() && upper.ends_with(table)) return "the table file";
  // A scratch file: its prefix, a table file's name, "." and the random
  // digits, its suffix (platform/hidden_files.h).
  if (upper.size() > kScratchShape + table.size() &&
      upper.starts_with(UpperCase(kScratchPrefix)) &&
      upper.ends_with(UpperCase(kScratchSuffix)) &&
      upper.substr(0, upper.size() - kScratchDigits - kScratchSuffix.size() - 1)
          .ends_with(table))
    return "a scratch file";
  return nullptr;
}

// The entry of `folder` that is a table, a backup or a scratch file and the
// same file as `st`, said as "the table file people.xml of /db/"; the
// entry named `name`, when it is one, before any other name of the file.
std::string SameFileIn(const std::string& folder, const struct stat& st,
                       std::string_view name = {}) {
  std::string found;
  try {
    for (const std::string& entry : ListFolder(folder)) {
      const char* kind = KindOfName(entry);
      if (!kind) continue;
      struct stat other;
      if (::stat((folder + entry).c_str(), &other) != 0 || other.st_dev != st.st_dev ||
          other.st_ino != st.st_ino)
        continue;
      if (found.empty() || entry == name)
        found = std::string(kind) + " " + entry + " of " + folder;
      if (entry == name) break;
    }
  } catch (const std::exception&) {
    // A folder that cannot be listed holds no table an export could hit.
  }
  return found;
}

std::string Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical.string();
}

}  // namespace

std::string ExportTargetFault(const std::string& database, const std::string& target) {
  // The file a name leads to once links are followed, and its folder.
  const std::filesystem::path resolved(Canonical(target));
  const std::string name = resolved.filename().string();
  const std::string folder = resolved.parent_path().string() + "/";
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    const std::string same = SameFileIn(database, st, name);
    if (!same.empty()) return "it is " + same;
  }
  const char* kind = KindOfName(name);
  if (!kind) return "";
  const std::string canonical = Canonical(database);
  const bool database_folder = canonical + "/" == folder || canonical == folder ||
                               FileExists(folder + kFolderLockName);
  if (!database_folder) return "";
  return std::string("it would be ") + kind + " " + name + " of the database folder " +
         folder;
}

std::string ExportDescriptorFault(const std::string& database, int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return SameFileIn(database, st);
}

}  // namespace qv
