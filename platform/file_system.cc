/*
 * Wraps the operating system's file calls for looking at, creating, renaming, linking, copying and
 * listing files. Failures come back in three ways: as false with errno left set, as an empty
 * optional when an entry cannot be examined, or as an InOutError, often raised through Fail.
 * Because errno carries the reason between functions, nothing that may change it should come
 * between a failed call and the test that reads it. ScratchName and IsScratchName are two halves
 * of one naming rule, used to create, link and later sweep scratch files, and must change
 * together.
 */
#include "platform/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/hidden_files.h"
#include "platform/text.h"

namespace qv {

namespace {

// Takes the reason from errno, so callers clear errno before the call that may fail; a zero left
// there reads as "unknown error" rather than as the reason of some earlier failure.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::string reason = errno ? std::strerror(errno) : "unknown error";
  throw InOutError(what + " " + path + ": " + reason);
}

// Closes a descriptor when it goes out of scope, unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) fault::Close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1 behind, which the destructor skips, so it is
  // not closed twice.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A fresh name of the scratch shape (platform/hidden_files.h). Hidden, and
// never the name of a table file. A stem too long for the name to fit in a
// folder entry is cut short: a table whose backup name fits must never fail
// for want of a scratch name.
std::string ScratchName(const std::string& folder, const std::string& stem) {
  // Seeded once per process and shared by all calls. The digits only make a clash unlikely; that a
  // name is really free is settled by the exclusive open or the link that uses it.
  static std::mt19937 random{std::random_device{}()};
  static const char kHex[] = "0123456789abcdef";
  std::string name = folder;
  name += kScratchPrefix;
  // The shape takes 1 + 1 + 6 + 4 = 12 bytes, so with a NAME_MAX of 255 at most 243 bytes of the
  // stem are kept.
  name += stem.substr(0, NAME_MAX - kScratchShape);
  name += '.';
  for (size_t i = 0; i < kScratchDigits; ++i) name += kHex[random() % 16];
  name += kScratchSuffix;
  return name;
}

// Six hex digits give 16,777,216 names for a stem, so repeated clashes are rare; the limit keeps
// the loops finite.
constexpr int kScratchAttempts = 100;

// Whether `name` has the shape ScratchName gives for `stem`.
bool IsScratchName(std::string_view name, std::string_view stem) {
  // The same cut as in ScratchName; without it the files of an overlong stem would not be
  // recognised.
  stem = stem.substr(0, NAME_MAX - kScratchShape);
  // The length is tested first because the slicing below relies on it: for "people.xml" the name
  // must have 10 + 12 = 22 characters, which leaves a tail of exactly 11, such as ".3f09a1.tmp".
  if (name.size() != stem.size() + kScratchShape || !name.starts_with(kScratchPrefix) ||
      !SameText(name.substr(kScratchPrefix.size(), stem.size()), stem))
    return false;
  std::string_view tail = name.substr(kScratchPrefix.size() + stem.size());
  if (tail[0] != '.' || tail.substr(1 + kScratchDigits) != kScratchSuffix) return false;
  for (char c : tail.substr(1, kScratchDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Folds the time into one count of nanoseconds: 2 s and 5 ns become 2000000005.
FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{
      true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
      static_cast<int64_t>(st.st_size),
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

// A link is followed, and any failure to examine the entry reads as false; IsFile keeps that case
// apart.
bool FileExists(const std::string& path) {
  struct stat st;
  return fault::Stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

FileKind KindOf(const std::string& path, FileAccess* access, FileIdentity* identity) {
  struct stat st;
  if (fault::Stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kUnknown;
  if (!S_ISREG(st.st_mode)) return FileKind::kOther;
  if (access) *access = {static_cast<unsigned>(st.st_mode & 07777), st.st_gid};
  if (identity) *identity = IdentityOf(st);
  return FileKind::kRegular;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat st;
  if (fault::LStat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return FileIdentity{};
    return std::nullopt;
  }
  return IdentityOf(st);
}

std::optional<bool> IsFile(const std::string& path) {
  struct stat st;
  if (fault::Stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return std::nullopt;
}

void MakeEmptyFile(const std::string& path) {
  errno = 0;
  Descriptor fd(fault::Open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) Fail("Cannot create", path);
  struct stat st;
  errno = 0;
  // The open does not truncate, so the size seen here is the old one. If it cannot be read, the
  // file is truncated anyway.
  if (fault::FStat(fd.get(), &st) == 0 && st.st_size == 0) return;
  if (::ftruncate(fd.get(), 0) != 0) Fail("Cannot write", path);
}

bool DeleteFile(const std::string& path) {
  if (fault::Unlink(path.c_str()) == 0) return true;
  return errno == ENOENT;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // When both names are names of one file a rename does nothing and still
  // succeeds; the move is then made by taking the first name away.
  struct stat sf, st;
  if (fault::LStat(from.c_str(), &sf) != 0) return false;
  if (fault::LStat(to.c_str(), &st) == 0) {
    // Device and inode together identify a file, so equal pairs mean two names of one file.
    if (sf.st_dev == st.st_dev && sf.st_ino == st.st_ino) return DeleteFile(from);
  } else if (errno != ENOENT) {
    return false;
  }
  return fault::Rename(from.c_str(), to.c_str()) == 0;
}

bool LinkFile(const std::string& from, const std::string& to) {
  return fault::Link(from.c_str(), to.c_str()) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (fault::RenameNoReplace(from.c_str(), to.c_str()) == 0) return true;
  // Only these errors mean that the call itself is not supported. Any other, such as EEXIST, is
  // the final answer and stays in errno.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // The file system cannot rename without replacing: a second name for the
  // file, then the first one goes. A link never replaces an entry either.
  if (LinkFile(from, to)) {
    DeleteFile(from);
    return true;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) return false;
  // Nor has it hard links: look first, then rename.
  struct stat st;
  if (fault::Stat(to.c_str(), &st) == 0) {
    // The successful look sets no error, so the reason is supplied here, the same one a link gives
    // for a taken name.
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return RenameFile(from, to);
}

bool SyncFolder(const std::string& folder) {
  Descriptor dir(fault::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return false;
  return fault::Sync(dir.get()) == 0;
}

std::optional<bool> SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (fault::LStat(a.c_str(), &sa) != 0) return std::nullopt;
  if (fault::LStat(b.c_str(), &sb) != 0) {
    if (errno == ENOENT) return false;
    return std::nullopt;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool CopyBytes(int from, int to) {
  std::unique_ptr<char[]> buf(new char[1 << 18]);
  for (;;) {
    errno = 0;
    const ssize_t got = fault::Read(from, buf.get(), 1 << 18);
    if (got == 0) break;
    if (got < 0) return false;
    // A write may take fewer bytes than offered: with 1000 read and 600 written, the next turn
    // offers the remaining 400 from offset 600.
    for (ssize_t done = 0; done < got;) {
      errno = 0;
      const ssize_t put =
          fault::Write(to, buf.get() + done, static_cast<size_t>(got - done));
      if (put <= 0) {
        // A write of zero bytes sets no errno, so one is given to the caller; going on instead
        // could loop forever.
        if (put == 0) errno = EIO;
        return false;
      }
      done += put;
    }
  }
  errno = 0;
  return fault::Sync(to) == 0;
}

void CopyFile(const std::string& from, const std::string& to) {
  errno = 0;
  Descriptor in(fault::Open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) Fail("Cannot open", from);
  Descriptor out(fault::Open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) Fail("Cannot create", to);
  bool ok = CopyBytes(in.get(), out.get());
  // Closed by hand because a close can still report a write error, which the destructor would
  // drop.
  if (fault::Close(out.release()) != 0) ok = false;
  if (!ok) {
    DeleteFile(to);  // leave no partial copy behind
    throw InOutError("Cannot copy " + from + " to " + to);
  }
}

std::string CreateScratchFile(const std::string& folder, const std::string& stem,
                              unsigned mode, int& fd) {
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    std::string name = ScratchName(folder, stem);
    errno = 0;
    fd = fault::Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode));
    if (fd >= 0) return name;
    // Only a taken name is worth another try; other errors, such as a missing folder, would meet
    // every name.
    if (errno != EEXIST) Fail("Cannot create", name);
  }
  throw InOutError("Cannot create a scratch file in " + folder);
}

std::string LinkScratchFile(const std::string& from, const std::string& folder,
                            const std::string& stem) {
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    std::string name = ScratchName(folder, stem);
    if (LinkFile(from, name)) return name;
    if (errno != EEXIST) return "";
  }
  errno = EEXIST;
  return "";
}

int RemoveScratchFiles(const std::string& folder, const std::string& stem) {
  int removed = 0;
  try {
    // The listing is complete before the first removal, so unlinking does not disturb the reading
    // of the folder.
    for (const std::string& name : ListFolder(folder)) {
      if (!IsScratchName(name, stem)) continue;
      // A run leaves only files: anything else of the shape (a symbolic
      // link, say) was put there by another program and stays.
      const std::string path = folder + name;
      struct stat st;
      if (fault::LStat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (fault::Unlink(path.c_str()) == 0) ++removed;
    }
  } catch (const InOutError&) {
    // A folder that cannot be listed keeps them for a later change.
  }
  return removed;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  errno = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fault::OpenDir(folder.c_str()), &::closedir);
  if (!dir) Fail("Cannot list folder", folder);
  std::vector<std::string> names;
  errno = 0;
  while (struct dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call because storing the name may have changed it.
    errno = 0;
  }
  if (errno != 0) Fail("Cannot list folder", folder);
  return names;
}

namespace {
// Built on first use, so it is ready even when called while other static objects are being set up.
std::string& ExecutableFolderOverride() {
  static std::string folder;
  return folder;
}
}  // namespace

void SetExecutableFolder(const std::string& folder) {
  ExecutableFolderOverride() = folder;
}

bool ExecutableFolderGiven() {
  return !ExecutableFolderOverride().empty();
}

std::string ExecutableFolder() {
  if (!ExecutableFolderOverride().empty()) return ExecutableFolderOverride();
  char buf[4096];
  // readlink adds no terminating zero, so the string below is built from the length it returns.
  // The folder keeps its slash: "/opt/bin/tool" gives "/opt/bin/".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace qv
