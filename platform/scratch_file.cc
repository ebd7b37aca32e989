#include "platform/scratch_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/fault_injection.h"

namespace qv {

namespace {

std::function<void(const std::string&)>& Hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void RunHook(const std::string& path) {
  if (Hook()) Hook()(path);
}

std::string Reason() {
  return errno ? std::strerror(errno) : "unknown error";
}

[[noreturn]] void Replaced(const std::string& path) {
  throw InOutError("the scratch file " + path + " was replaced by another program");
}

bool IsFile(const struct stat& st, uint64_t device, uint64_t inode) {
  return S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_dev) == device &&
         static_cast<uint64_t>(st.st_ino) == inode;
}

// Opens `path` for reading without following a symbolic link and checks
// that it is the regular file `device` and `inode` name; raises otherwise.
int OpenSameFile(const std::string& path, uint64_t device, uint64_t inode) {
  errno = 0;
  // O_NONBLOCK: a FIFO put at the name must not hold the open.
  const int fd =
      fault::Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOENT || errno == ENXIO) Replaced(path);
    throw InOutError("Cannot open " + path + ": " + Reason());
  }
  struct stat st;
  if (fault::FStat(fd, &st) != 0) {
    const std::string reason = Reason();
    fault::Close(fd);
    throw InOutError("Cannot examine " + path + ": " + reason);
  }
  if (!IsFile(st, device, inode)) {
    fault::Close(fd);
    Replaced(path);
  }
  return fd;
}

}  // namespace

void SetScratchHook(std::function<void(const std::string& path)> hook) {
  Hook() = std::move(hook);
}

ScratchFile::ScratchFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

ScratchFile ScratchFile::Create(const std::string& folder, const std::string& stem,
                                unsigned mode) {
  int fd = -1;
  std::string path = CreateScratchFile(folder, stem, mode, fd);
  ScratchFile file(std::move(path), fd);
  file.Identify();
  return file;
}

ScratchFile ScratchFile::Link(const std::string& from, const FileIdentity& expected,
                              const std::string& folder, const std::string& stem) {
  std::string path = LinkScratchFile(from, folder, stem);
  if (path.empty()) return {};
  RunHook(path);
  // The name is ours to remove only while it is a name of the table's
  // file, which the release looks at first.
  ScratchFile file(std::move(path), -1);
  file.device_ = expected.device;
  file.inode_ = expected.inode;
  file.fd_ = OpenSameFile(file.path_, expected.device, expected.inode);
  return file;
}

ScratchFile ScratchFile::Copy(const std::string& from, const FileIdentity& expected,
                              const std::string& folder, const std::string& stem) {
  // Read as a table is read: a symbolic link is followed, and the file it
  // reaches must be the one examined.
  errno = 0;
  const int in = fault::Open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) throw InOutError("Cannot open " + from + ": " + Reason());
  struct ClosedOnExit {
    int fd;
    ~ClosedOnExit() { fault::Close(fd); }
  } closed{in};
  struct stat st;
  if (fault::FStat(in, &st) != 0)
    throw InOutError("Cannot examine " + from + ": " + Reason());
  if (!IsFile(st, expected.device, expected.inode))
    throw InOutError(from + " was replaced by another program");
  ScratchFile file = Create(folder, stem, 0600);
  if (!CopyBytes(in, file.fd_))
    throw InOutError("Cannot copy " + from + " to " + file.path_ + ": " + Reason());
  file.ReopenForReading();
  return file;
}

ScratchFile::~ScratchFile() {
  Release();
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      fd_(std::exchange(other.fd_, -1)),
      device_(other.device_),
      inode_(other.inode_) {}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
  }
  return *this;
}

void ScratchFile::Release() {
  // Only a name that still is this file goes: what another program put
  // there is left alone. The descriptor is closed after, so that the file
  // cannot have been replaced by a new one of the same inode meanwhile.
  if (!path_.empty()) {
    struct stat st;
    if (fault::LStat(path_.c_str(), &st) == 0 && IsFile(st, device_, inode_))
      DeleteFile(path_);
    path_.clear();
  }
  if (fd_ >= 0) fault::Close(std::exchange(fd_, -1));
}

void ScratchFile::Identify() {
  struct stat st;
  errno = 0;
  if (fault::FStat(fd_, &st) != 0) {
    // Not known to be ours by its inode, but made by us a moment ago.
    const std::string reason = Reason();
    const std::string path = std::exchange(path_, {});
    DeleteFile(path);
    throw InOutError("Cannot examine " + path + ": " + reason);
  }
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
}

void ScratchFile::ReopenForReading() {
  const int fd = OpenSameFile(path_, device_, inode_);
  const int writing = std::exchange(fd_, fd);
  errno = 0;
  if (fault::Close(writing) != 0)
    throw InOutError("Cannot write " + path_ + ": " + Reason());
}

void ScratchFile::SetAccess(const FileAccess& access) {
  // The group first: a change of owner may clear the set-id bits.
  fault::FChown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(access.group));
  SetMode(access.mode);
}

void ScratchFile::SetMode(unsigned mode) {
  errno = 0;
  if (fault::FChmod(fd_, static_cast<mode_t>(mode)) != 0)
    throw InOutError("Cannot set the mode of " + path_ + ": " + Reason());
}

void ScratchFile::Check() const {
  RunHook(path_);
  struct stat st;
  errno = 0;
  if (fault::LStat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT)
      throw InOutError("the scratch file " + path_ + " was removed by another program");
    throw InOutError("Cannot examine " + path_ + ": " + Reason());
  }
  if (!IsFile(st, device_, inode_)) Replaced(path_);
}

bool ScratchFile::MoveTo(const std::string& target) {
  return Move(target, RenameFile);
}

bool ScratchFile::MoveNoReplace(const std::string& target) {
  return Move(target, qv::RenameNoReplace);
}

bool ScratchFile::Move(const std::string& target,
                       bool (*rename)(const std::string&, const std::string&)) {
  Check();
  if (!rename(path_, target)) return false;
  // In place: the name is no longer the scratch file's. The descriptor
  // goes with the ScratchFile, after every rename of the change.
  path_.clear();
  return true;
}

}  // namespace qv
