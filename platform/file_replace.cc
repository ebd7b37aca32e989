#include "platform/file_replace.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/scratch_file.h"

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
  ReplaceFile(path, write, {});
}

void ReplaceFile(const std::string& path, const std::function<void(TextWriter&)>& write,
                 const std::function<void(int fd)>& mend) {
  const std::string target = FileBehind(path);
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "./" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  ScratchFile scratch;
  try {
    // The new file gets the old one's permission bits; a file that is
    // there but cannot be examined is not replaced with other bits.
    std::optional<unsigned> mode;
    struct stat old;
    errno = 0;
    if (fault::Stat(target.c_str(), &old) == 0) {
      if (S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
      throw InOutError(std::string("cannot examine it: ") + std::strerror(errno));
    }
    // Written, put on disk and given its bits through the descriptor that
    // created it; readable by its owner alone until then.
    scratch = ScratchFile::Create(folder, name, mode ? 0600 : 0666);
    {
      TextWriter writer(scratch.Descriptor(), scratch.Path());
      write(writer);
      if (mend) {
        writer.Close();
        mend(scratch.Descriptor());
        if (fault::Sync(scratch.Descriptor()) != 0)
          throw InOutError(std::string("cannot put it on disk: ") + std::strerror(errno));
      } else {
        writer.Sync();
        writer.Close();
      }
    }
    if (mode) scratch.SetMode(*mode);
    errno = 0;
    if (!scratch.MoveTo(target)) {
      const std::string reason = errno ? std::strerror(errno) : "unknown error";
      throw InOutError("cannot rename " + scratch.Path() + ": " + reason);
    }
  } catch (const std::exception& e) {
    scratch = ScratchFile();  // removed, where it still is ours
    throw InOutError("Cannot write " + path + ": " + e.what());
  }
  // The rename itself reaches the disk with the folder's entries; the file
  // is already whole under its name, so a folder that cannot be synced
  // changes nothing the user could act on.
  SyncFolder(folder);
}

}  // namespace qv
