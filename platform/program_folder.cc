#include "platform/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace qv {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Makes `folder` and every missing folder above it, private to the user as
// per-user data folders are. True when it is a folder afterwards.
bool MakeFolders(const std::string& folder) {
  // At most starts it is there: one look instead of a creation per level.
  if (IsFolder(folder)) return true;
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsFolder(folder);
}

// Copies the folder `from` into the new folder `to` (neither ending in
// "/"), files put on disk; raises InOutError on any failure.
void CopyTree(const std::string& from, const std::string& to) {
  if (::mkdir(to.c_str(), 0777) != 0) throw InOutError("Cannot create folder " + to);
  for (const std::string& name : ListFolder(from + "/")) {
    const std::string source = from + "/" + name;
    const std::string target = to + "/" + name;
    if (IsFolder(source)) {
      CopyTree(source, target);
    } else {
      CopyFile(source, target);
    }
  }
  SyncFolder(to + "/");
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Copies `source` to `target` by way of a hidden scratch folder beside
// `target`, which is renamed into place only when it is complete and
// never over an entry that appeared meanwhile (a second program seeding
// at the same moment).
void SeedUnit(const std::string& source, const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string parent = target.substr(0, slash + 1);
  if (!MakeFolders(parent)) return;
  std::string scratch = parent + "." + target.substr(slash + 1) + ".seed-XXXXXX";
  if (!::mkdtemp(scratch.data())) return;
  const std::string copy = scratch + "/unit";
  try {
    CopyTree(source, copy);
  } catch (const InOutError&) {
    RemoveTree(scratch);
    return;
  }
  if (RenameNoReplace(copy, target)) SyncFolder(parent);
  RemoveTree(scratch);
}

// Removes the scratch folders a start that was killed while it seeded
// `target` left beside it. One still being filled by a start running now
// is younger than this; a start is done in well under a second.
void RemoveLeftSeeds(const std::string& target) {
  constexpr auto kOld = std::chrono::minutes(1);
  const size_t slash = target.rfind('/');
  const std::string parent = target.substr(0, slash + 1);
  const std::string prefix = "." + target.substr(slash + 1) + ".seed-";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const auto changed = entry.last_write_time(error);
    if (error || std::filesystem::file_time_type::clock::now() - changed < kOld) continue;
    RemoveTree(entry.path().string());
  }
}

}  // namespace

void SeedProgramFolder(const std::string& folder, const std::string& samples) {
  for (const char* unit : kSampleUnits) {
    const std::string source = samples + unit;
    const std::string target = folder + unit;
    RemoveLeftSeeds(target);
    if (IsFolder(source) && !EntryExists(target)) SeedUnit(source, target);
  }
}

std::string FindProgramFolder(const std::string& exe_folder, const std::string& data_home,
                              const std::string& home) {
  if (IsFolder(exe_folder + "data") && IsFolder(exe_folder + "sql")) return exe_folder;
  // A relative XDG_DATA_HOME is to be ignored, as the base directory rules
  // say; so is an empty one.
  std::string base;
  if (!data_home.empty() && data_home.front() == '/') {
    base = data_home;
  } else if (!home.empty() && home.front() == '/') {
    base = home + "/.local/share";
  } else {
    return exe_folder;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = base + "/quorvane/";
  MakeFolders(folder.substr(0, folder.size() - 1));
  SeedProgramFolder(folder, exe_folder + "../share/quorvane/samples/");
  return folder;
}

std::string ProgramFolder() {
  if (ExecutableFolderGiven()) return ExecutableFolder();
  static const std::string folder = [] {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    return FindProgramFolder(ExecutableFolder(), data_home ? data_home : "",
                             HomeFolder());
  }();
  return folder;
}

}  // namespace qv
