// The states a power cut may leave a database folder in along one change,
// rebuilt from what the file layer recorded of it (fault::StartRecording),
// and the check that each reads as the folder before the change or after.
//
// The folder is modelled as names of files, each file with its bytes and
// its bytes as last synced, and the folder's entries with its entries as
// last synced (a file's sync does not put its name on disk; a folder's
// sync does). After every recorded call, four states are built: files as
// last synced or as written, each with the folder's entries as last
// synced or as they stand. In each, the table file and its backup must be
// the old pair, the old table with the old table or the new backup as its
// backup (the backup is moved into place first), or the new pair; every
// other visible file must be as before or after. Hidden files (the lock
// file, scratch files) may be anything.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/fault_injection.h"

namespace qv::testing {

// The bytes of every regular file in a folder, by name.
using FolderFiles = std::map<std::string, std::string>;
FolderFiles FilesOf(const std::string& folder);

struct PowerCutReport {
  int states = 0;                     // states checked
  std::vector<std::string> failures;  // one line per state that failed
};

// Replays `events` on `folder` as `before` holds it and checks every state
// a power cut may leave. A replay that does not end in `after` (the record
// missed a call) is a failure too.
PowerCutReport CheckPowerCuts(const std::string& folder, const FolderFiles& before,
                              const std::vector<fault::Event>& events,
                              const FolderFiles& after, const std::string& table_file);

}  // namespace qv::testing
