#include "platform/folder_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/fault_injection.h"

namespace qv {

namespace {

constexpr const char* kKeptLocked = "another program kept the folder locked for ";

std::chrono::milliseconds& DefaultWaitSetting() {
  static std::chrono::milliseconds wait{10'000};
  return wait;
}

std::string Seconds(std::chrono::milliseconds wait) {
  const long ms = static_cast<long>(wait.count());
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000) {
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

// The deadline of the run under way, if any (see RunWait).
std::optional<std::chrono::steady_clock::time_point>& RunDeadline() {
  static std::optional<std::chrono::steady_clock::time_point> deadline;
  return deadline;
}

}  // namespace

FolderLock::RunWait::RunWait() {
  RunDeadline() = std::chrono::steady_clock::now() + DefaultWaitSetting();
}

FolderLock::RunWait::~RunWait() {
  RunDeadline().reset();
}

std::chrono::milliseconds FolderLock::WaitLeft() {
  if (!RunDeadline()) return DefaultWaitSetting();
  const auto left = *RunDeadline() - std::chrono::steady_clock::now();
  return std::max(std::chrono::milliseconds::zero(),
                  std::chrono::ceil<std::chrono::milliseconds>(left));
}

// A wait that runs out names the whole wait: within a run, the run's,
// which it has used up.
FolderLock::FolderLock(const std::string& folder)
    : FolderLock(folder, WaitLeft(), DefaultWaitSetting()) {}

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds wait)
    : FolderLock(folder, wait, wait) {}

std::chrono::milliseconds FolderLock::DefaultWait() {
  return DefaultWaitSetting();
}

void FolderLock::SetDefaultWait(std::chrono::milliseconds wait) {
  DefaultWaitSetting() =
      wait < std::chrono::milliseconds::zero() ? std::chrono::milliseconds::zero() : wait;
}

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds wait,
                       std::chrono::milliseconds named_wait) {
  const std::string path = folder + kFolderLockName;
  errno = 0;
  int fd = fault::Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  // A folder that cannot be written may still hold the lock file; a lock
  // needs no write access to it.
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = fault::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    folder_missing_ = errno == ENOENT || errno == ENOTDIR;
    failure_ =
        std::string("the folder's lock file cannot be opened: ") + std::strerror(errno);
    return;
  }
  // Polled rather than blocking, so that the wait has an end. The pause
  // grows from 0.1 ms to 2 ms: a change holds the lock for milliseconds,
  // and a longer pause would leave the folder idle while programs wait.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::microseconds pause{100};
  for (;;) {
    if (fault::Flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    if (errno != EWOULDBLOCK) {
      failure_ = std::string("the folder cannot be locked: ") + std::strerror(errno);
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      failure_ = kKeptLocked + Seconds(named_wait);
      break;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    if (pause < std::chrono::milliseconds{2}) pause *= 2;
  }
  fault::Close(fd);
}

FolderLock::~FolderLock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) fault::Close(fd_);
}

}  // namespace qv
