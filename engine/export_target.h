// Where an export may write. An export writes a file from scratch, so a
// target that is a table, its backup or a scratch file of a change would
// lose that table without a lock, a backup or an Undo. Such a target is
// refused before anything is opened: any file that is, once links are
// followed, one of the files of `database` (the folder the run works on),
// and any file named as a table, a backup or a scratch file (a-z case
// ignored, as tables are looked up) in a database folder: that folder, or
// one holding the lock file a change leaves.
#pragma once

#include <string>

namespace qv {

// Why `target` may not receive an export, in words for the user ("it is
// the table file people.xml of /db/"); empty when it may. `database` ends
// in "/".
std::string ExportTargetFault(const std::string& database, const std::string& target);

// The same for an open descriptor (standard output redirected by a shell
// into a file): refused when it is one of the files of `database`, said
// as "the table file people.xml of /db/".
std::string ExportDescriptorFault(const std::string& database, int fd);

}  // namespace qv
