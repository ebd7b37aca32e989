// The names of the hidden entries the programs keep in a database folder
// beside its tables: the lock file and the scratch files a change writes
// before it renames them into place. Every one begins with "." and none
// ends in a table file's extension, so no table lookup ever matches one.
// The engine's file names (engine/table_files.h) take these from here.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv {

// The file whose advisory lock serialises the changes to one folder.
inline constexpr const char* kFolderLockName = ".quorvane.lock";

// A scratch name: kScratchPrefix, the stem (the table file name), ".",
// kScratchDigits random lower-case hex digits and kScratchSuffix, for
// instance ".people.xml.3f09a1.tmp".
inline constexpr std::string_view kScratchPrefix = ".";
inline constexpr std::string_view kScratchSuffix = ".tmp";
inline constexpr size_t kScratchDigits = 6;
// The length of a scratch name beyond its stem.
inline constexpr size_t kScratchShape =
    kScratchPrefix.size() + 1 + kScratchDigits + kScratchSuffix.size();

}  // namespace qv
