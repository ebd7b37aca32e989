// Fault injection for the file layer. Every file operation of platform/
// (open, read, write, close, sync, write-back, background flush, rename,
// link, delete, stat, listing, change of mode or owner, the lock of a
// folder) goes through one of the wrappers below, which ask FailNow() first.
// Tests arm a process-wide counter so that the k-th operation from then on
// fails the way the system call would: it returns -1 with errno set, and the
// caller reports it as it reports any real failure. When nothing is armed
// the check is one load of a flag and a branch never taken. A recording
// mode (StartRecording) keeps the calls that change the disk, for tests
// that rebuild what a power cut may leave.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qv::fault {

enum class Op : uint8_t {
  kOpen,
  kRead,
  kWrite,
  kClose,
  kSync,
  kRename,
  kRenameNoReplace,
  kLink,
  kDelete,
  kStat,
  kList,
  kWriteBack,
  kFlush,
  kAttributes,
  kLock,
};
inline constexpr int kOpKinds = 15;
const char* OpName(Op op);

namespace internal {
extern bool g_active;
bool Trip(Op op);
}  // namespace internal

// True when this operation is to fail; errno is then set.
inline bool FailNow(Op op) {
  return internal::g_active && internal::Trip(op);
}

// Counts every operation from now on; none fails.
void StartCounting();
// The `k`-th operation from now (counted from 1) fails; with `sticky`,
// every later one fails too, as on a disk that has gone bad. `error` is
// the errno it fails with; 0 picks the usual one for the kind of call.
void FailAt(int64_t k, bool sticky = false, int error = 0);
// Every operation of kind `op` from now on fails with `error` (0: the
// usual one). Calls in a row add kinds; any other arming starts afresh.
void FailEvery(Op op, int error);
// Disarms and stops counting; the figures stay readable.
void Stop();
// Operations counted since StartCounting, FailAt or FailEvery.
int64_t Count();
// Operations of one kind counted since then.
int64_t Count(Op op);
// How many operations were made to fail, and the kind of the first.
int64_t Failed();
Op FirstFailed();

// Disarms when it goes out of scope, so a failing test leaves no armed
// counter behind for the next one.
class Scope {
 public:
  Scope() = default;
  ~Scope() { Stop(); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// ---- Recording -----------------------------------------------------------
//
// While recording, every call of the file layer that changes what a power
// cut may leave is kept, in the order the calls are made (a write handed
// to another thread is kept there, when it is made), so that a test can
// rebuild each state of the disk along a change. Only calls that succeed
// are kept; a descriptor is named by the path it was opened with.
struct Event {
  enum Kind : uint8_t {
    kOpen,       // path, fd, flags (O_CREAT, O_TRUNC, O_DIRECTORY...)
    kWrite,      // fd: `bytes` put at `offset`
    kSyncBegin,  // fd: a fsync or fdatasync is asked for; `sync` pairs it
    kSyncEnd,    // ... with the end of that call, which succeeded
    kRename,     // path to `to`, replacing it
    kLink,       // a second name `to` of path
    kUnlink,     // path
  };
  Kind kind = kOpen;
  int fd = -1;
  int flags = 0;
  std::string path;  // the path it was opened with, for a descriptor
  std::string to;
  int64_t offset = 0;
  std::string bytes;
  int64_t sync = 0;
};

// Starts recording afresh; failures are armed and counted as before.
void StartRecording();
// Stops recording and gives what was recorded.
std::vector<Event> StopRecording();

namespace internal {
extern std::atomic<bool> g_recording;
inline bool Recording() {
  return g_recording.load(std::memory_order_relaxed);
}
void RecordOpen(int fd, const char* path, int flags);
void RecordWrite(int fd, const void* buf, ssize_t put);
// A write of `put` bytes at `offset`, made without the descriptor's
// position (pwrite, copy_file_range).
void RecordWriteAt(int fd, int64_t offset, const void* buf, size_t put);
// A copy of `put` bytes of `in` at `in_at` to `out` at `out_at`, recorded
// as the write of those bytes.
void RecordCopy(int in, int64_t in_at, int out, int64_t out_at, size_t put);
int64_t RecordSyncBegin(int fd);
void RecordSyncEnd(int64_t sync);
void RecordNames(Event::Kind kind, const char* from, const char* to);
// A sync: fsync or fdatasync of `fd`, recorded around the call.
template <typename Call>
int RecordedSync(int fd, Call call) {
  if (!Recording()) return call();
  const int64_t sync = RecordSyncBegin(fd);
  const int done = call();
  if (done == 0) RecordSyncEnd(sync);
  return done;
}
}  // namespace internal

// ---- The system calls of the file layer --------------------------------

inline int Open(const char* path, int flags, mode_t mode = 0) {
  if (FailNow(Op::kOpen)) return -1;
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  if (fd >= 0 && internal::Recording()) internal::RecordOpen(fd, path, flags);
  return fd;
}
inline ssize_t Read(int fd, void* buf, size_t n) {
  if (FailNow(Op::kRead)) return -1;
  ssize_t got;
  do got = ::read(fd, buf, n);
  while (got < 0 && errno == EINTR);
  return got;
}
inline ssize_t Write(int fd, const void* buf, size_t n) {
  if (FailNow(Op::kWrite)) return -1;
  ssize_t put;
  do put = ::write(fd, buf, n);
  while (put < 0 && errno == EINTR);
  if (put > 0 && internal::Recording()) internal::RecordWrite(fd, buf, put);
  return put;
}
// A write made on another thread is counted, and made to fail or not,
// where it is handed over, as a flush is (see FlushAsked): WriteAsked()
// gives the errno the write is to fail with, 0 for none. The handing
// thread fails at once on an injected failure, so the other thread's call,
// WriteDecided(), is the plain write.
inline int WriteAsked() {
  return FailNow(Op::kWrite) ? errno : 0;
}
inline ssize_t WriteDecided(int fd, const void* buf, size_t n) {
  ssize_t put;
  do put = ::write(fd, buf, n);
  while (put < 0 && errno == EINTR);
  if (put > 0 && internal::Recording()) internal::RecordWrite(fd, buf, put);
  return put;
}
// Reads and writes at a place of the file, leaving the descriptor's
// position where it was.
inline ssize_t PRead(int fd, void* buf, size_t n, off_t offset) {
  if (FailNow(Op::kRead)) return -1;
  ssize_t got;
  do got = ::pread(fd, buf, n, offset);
  while (got < 0 && errno == EINTR);
  return got;
}
inline ssize_t PWrite(int fd, const void* buf, size_t n, off_t offset) {
  if (FailNow(Op::kWrite)) return -1;
  ssize_t put;
  do put = ::pwrite(fd, buf, n, offset);
  while (put < 0 && errno == EINTR);
  if (put > 0 && internal::Recording())
    internal::RecordWriteAt(fd, offset, buf, static_cast<size_t>(put));
  return put;
}
// Copies `n` bytes of `in` at `in_at` to `out` at `out_at` inside the
// kernel (copy_file_range): where the file system shares extents, the
// copy shares the blocks instead of writing them. Counted and failed as a
// write, and recorded as the write of the bytes it copied.
inline ssize_t CopyRange(int in, off_t in_at, int out, off_t out_at, size_t n) {
  if (FailNow(Op::kWrite)) return -1;
  ssize_t put;
  const off_t from = in_at, to = out_at;
  do put = ::copy_file_range(in, &in_at, out, &out_at, n, 0);
  while (put < 0 && errno == EINTR);
  if (put > 0 && internal::Recording())
    internal::RecordCopy(in, from, out, to, static_cast<size_t>(put));
  return put;
}
// Extended attributes of an open file: reading one is examined as a stat
// is, setting one counts as a change of the file's attributes.
inline ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) {
  if (FailNow(Op::kStat)) return -1;
  return ::fgetxattr(fd, name, value, size);
}
inline int SetAttribute(int fd, const char* name, const void* value, size_t size) {
  if (FailNow(Op::kAttributes)) return -1;
  return ::fsetxattr(fd, name, value, size, 0);
}
// The descriptor is released even when the close is made to fail, as the
// kernel releases it when a real close reports an error.
inline int Close(int fd) {
  if (FailNow(Op::kClose)) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return ::close(fd);
}
inline int Sync(int fd) {
  if (FailNow(Op::kSync)) return -1;
  return internal::RecordedSync(fd, [fd] { return ::fsync(fd); });
}
// Starts writing back a range of a file's pages without waiting for them.
inline int WriteBack(int fd, off_t from, off_t length) {
  if (FailNow(Op::kWriteBack)) return -1;
  return ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}
// The same, decided where it is asked for (WriteBackAsked, true when it is
// to fail) and made on another thread.
inline bool WriteBackAsked() {
  return FailNow(Op::kWriteBack);
}
inline int WriteBackDecided(int fd, off_t from, off_t length, bool fail) {
  if (fail) return -1;
  return ::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
}
// A flush made on another thread (fdatasync) is counted, and made to fail
// or not, where it is asked for, so that the count of operations is the
// same from run to run: FlushAsked() gives the errno the flush is to fail
// with, 0 for none, and DataSync() is the call the other thread makes.
inline int FlushAsked() {
  return FailNow(Op::kFlush) ? errno : 0;
}
inline int DataSync(int fd, int injected) {
  if (injected) {
    errno = injected;
    return -1;
  }
  return internal::RecordedSync(fd, [fd] {
    int done;
    do done = ::fdatasync(fd);
    while (done < 0 && errno == EINTR);
    return done;
  });
}
inline int Rename(const char* from, const char* to) {
  if (FailNow(Op::kRename)) return -1;
  const int done = std::rename(from, to);
  if (done == 0 && internal::Recording()) internal::RecordNames(Event::kRename, from, to);
  return done;
}
// Fails with EEXIST rather than replace `to`; EINVAL where the file system
// cannot rename that way.
inline int RenameNoReplace(const char* from, const char* to) {
  if (FailNow(Op::kRenameNoReplace)) return -1;
  const int done = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (done == 0 && internal::Recording()) internal::RecordNames(Event::kRename, from, to);
  return done;
}
// A symbolic link `from` is followed: the new name is one of the file it
// points to.
inline int Link(const char* from, const char* to) {
  if (FailNow(Op::kLink)) return -1;
  const int done = ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW);
  if (done == 0 && internal::Recording()) internal::RecordNames(Event::kLink, from, to);
  return done;
}
inline int Unlink(const char* path) {
  if (FailNow(Op::kDelete)) return -1;
  const int done = ::unlink(path);
  if (done == 0 && internal::Recording()) internal::RecordNames(Event::kUnlink, path, "");
  return done;
}
inline int Stat(const char* path, struct stat* st) {
  if (FailNow(Op::kStat)) return -1;
  return ::stat(path, st);
}
// Examines the entry itself: a symbolic link is a file of its own.
inline int LStat(const char* path, struct stat* st) {
  if (FailNow(Op::kStat)) return -1;
  return ::lstat(path, st);
}
inline int FStat(int fd, struct stat* st) {
  if (FailNow(Op::kStat)) return -1;
  return ::fstat(fd, st);
}
// A change of mode or group through a descriptor: the file changed is the
// one it names, whatever stands at its path by then.
inline int FChmod(int fd, mode_t mode) {
  if (FailNow(Op::kAttributes)) return -1;
  return ::fchmod(fd, mode);
}
inline int FChown(int fd, uid_t owner, gid_t group) {
  if (FailNow(Op::kAttributes)) return -1;
  return ::fchown(fd, owner, group);
}
// flock(2); EWOULDBLOCK with LOCK_NB while another holds the lock.
inline int Flock(int fd, int operation) {
  if (FailNow(Op::kLock)) return -1;
  int rc;
  do rc = ::flock(fd, operation);
  while (rc < 0 && errno == EINTR);
  return rc;
}
inline DIR* OpenDir(const char* path) {
  if (FailNow(Op::kList)) return nullptr;
  return ::opendir(path);
}

}  // namespace qv::fault
