/*
 * Builds absolute folder paths from the environment, asking the password database only when HOME
 * is unset or relative.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace qv {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = ::getpwuid(::getuid());
    home = user ? user->pw_dir : nullptr;
  }
  return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string UserFolder(const char* variable, const char* below_home) {
  const char* given = std::getenv(variable);
  std::string folder;
  if (given && given[0] == '/') {
    folder = given;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    folder = home + "/" + below_home;
  }
  // Both branches leave a folder starting with "/", so back() has a character to read; "/x" and
  // "/x/" both give "/x/quorvane/".
  if (folder.back() != '/') folder += '/';
  return folder + "quorvane/";
}

}  // namespace qv
