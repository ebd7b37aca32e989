// A scratch file beside the file it is to become, held through the
// descriptor that made it. Other programs that may write the folder can
// take a scratch name away or put something else (a symbolic link,
// another file) in its place at any moment, so nothing is done by name
// that the descriptor can do: the file is created exclusively and never
// through a link, written and put on disk through its descriptor, and
// given its mode and group with it. Its device and inode are kept, and
// right before its rename the name is looked at once more: when it is no
// longer this regular file the move fails with that cause, and whatever
// stands at the name is neither renamed, nor followed, nor removed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"

namespace qv {

class ScratchFile {
 public:
  // Holds nothing.
  ScratchFile() = default;
  // Creates a new scratch file of `stem` in `folder` (a name of the shape
  // CreateScratchFile gives), exclusively and never through a symbolic
  // link, with the permission bits `mode` less the umask, open for
  // writing. Raises InOutError when it cannot.
  static ScratchFile Create(const std::string& folder, const std::string& stem,
                            unsigned mode = 0600);
  // Gives the file `from` a second name of the scratch shape (a hard link)
  // and opens it for reading; it must be the file `expected` names (its
  // device and inode), the one `from` stood for when it was examined.
  // Holds nothing when the link cannot be made (errno tells why; see
  // LinkScratchFile); raises InOutError when the new name, opened, is no
  // longer that file.
  static ScratchFile Link(const std::string& from, const FileIdentity& expected,
                          const std::string& folder, const std::string& stem);
  // A new scratch file of `stem` in `folder` holding the bytes of `from`,
  // which must still be the file `expected` names, put on disk and open
  // for reading from its start. Raises InOutError when it cannot.
  static ScratchFile Copy(const std::string& from, const FileIdentity& expected,
                          const std::string& folder, const std::string& stem);
  // Closes the descriptor and, unless the file has been moved into place,
  // removes it when its name still is this file.
  ~ScratchFile();
  ScratchFile(ScratchFile&& other) noexcept;
  ScratchFile& operator=(ScratchFile&& other) noexcept;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Whether a scratch name is held: made, and not yet moved into place.
  bool Held() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // The descriptor the file is written (or read) through; it stays open
  // until the file has been moved or removed.
  int Descriptor() const { return fd_; }

  // Gives the file the group of `access`, where the process may set it,
  // then its permission bits; raises InOutError when the bits cannot be
  // set.
  void SetAccess(const FileAccess& access);
  // Gives the file the permission bits `mode`; raises InOutError when it
  // cannot.
  void SetMode(unsigned mode);
  // Raises InOutError when the name no longer is this regular file.
  void Check() const;
  // Moves the file over `target` in one rename, once Check() has found it
  // still there. False when the rename fails (errno tells why); raises as
  // Check() does. Afterwards the file is in place and only its descriptor
  // is held, closed with the ScratchFile: the file's bytes are on disk by
  // then, so a close that fails loses nothing.
  bool MoveTo(const std::string& target);
  // The same, never replacing an entry `target` (see RenameNoReplace).
  bool MoveNoReplace(const std::string& target);

 private:
  ScratchFile(std::string path, int fd);
  // Takes the device and inode of the open file; raises when it cannot.
  void Identify();
  // Replaces the writing descriptor by one for reading the file from its
  // start, opened by name and found to be this file.
  void ReopenForReading();
  void Release();
  bool Move(const std::string& target,
            bool (*rename)(const std::string&, const std::string&));

  std::string path_;
  int fd_ = -1;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// Tests only: runs `hook` with the scratch file's path right before each
// Check() and right after a Link() has made its name, the moments at which
// another program could put something else at the name; null removes it.
void SetScratchHook(std::function<void(const std::string& path)> hook);

}  // namespace qv
