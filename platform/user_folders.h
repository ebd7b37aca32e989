// The folders of the user's own that the programs keep files in besides
// the programs' own folder: the start-up file under the configuration
// folder and the run and line histories under the state folder. Each is
// the XDG variable's folder when it names an absolute one, else a folder
// below the home folder, which a program started without HOME (by a
// service manager, say) still finds from the password database.
#pragma once

#include <string>

namespace qv {

// HOME when it is absolute, else the password database's home folder of
// this user; empty when neither gives an absolute folder.
std::string HomeFolder();

// `variable`'s folder when it is absolute, else `below_home` (".config",
// ".local/state") below HomeFolder(), with "quorvane/" added: the folder
// ends in "/". Empty when there is no home folder either.
std::string UserFolder(const char* variable, const char* below_home);

}  // namespace qv
