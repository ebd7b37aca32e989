#include "platform/file_replace.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"

namespace qv {
namespace {

// The file a name stands for: a symbolic link is followed to its target,
// so that the rename replaces the target and the link stays.
std::string FileBehind(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

void ReplaceFile(const std::string& path, const std::function<void(TextWriter&)>& write) {
  const std::string target = FileBehind(path);
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "./" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  std::string scratch;
  try {
    scratch = CreateScratchFile(folder, name);
    // The new file gets the old one's permission bits; a file that is
    // there but cannot be examined is not replaced with other bits.
    struct stat old;
    errno = 0;
    if (fault::Stat(target.c_str(), &old) == 0) {
      if (S_ISREG(old.st_mode)) ::chmod(scratch.c_str(), old.st_mode & 07777);
    } else if (errno != ENOENT) {
      throw InOutError(std::string("cannot examine it: ") + std::strerror(errno));
    }
    {
      TextWriter writer(scratch);
      write(writer);
      writer.Sync();
      writer.Close();
    }
    errno = 0;
    if (!RenameFile(scratch, target)) {
      const std::string reason = errno ? std::strerror(errno) : "unknown error";
      throw InOutError("cannot rename " + scratch + ": " + reason);
    }
  } catch (const std::exception& e) {
    if (!scratch.empty()) DeleteFile(scratch);
    throw InOutError("Cannot write " + path + ": " + e.what());
  }
  // The rename itself reaches the disk with the folder's entries; the file
  // is already whole under its name, so a folder that cannot be synced
  // changes nothing the user could act on.
  SyncFolder(folder);
}

}  // namespace qv
