#include "platform/write_behind.h"

#include <cerrno>

#include "platform/background_flush.h"
#include "platform/fault_injection.h"

namespace qv {

WriteBehind::WriteBehind(int fd) : fd_(fd), thread_([this] { Loop(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int WriteBehind::HandOver(std::string& bytes, const After& after) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return !busy_; });
  pending_.swap(bytes);
  bytes.swap(spare_);
  bytes.clear();
  after_ = after;
  busy_ = true;
  const int error = error_;
  lock.unlock();
  wake_.notify_all();
  return error;
}

int WriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return !busy_; });
  return error_;
}

void WriteBehind::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;  // stopped, with every hand-over written
    const After after = after_;
    const bool failed_before = error_ != 0;
    lock.unlock();
    // The bytes are the thread's own until busy_ is cleared.
    int failed = 0;
    if (!failed_before) {
      const char* data = pending_.data();
      size_t left = pending_.size();
      while (left > 0) {
        errno = 0;
        const ssize_t put = fault::WriteDecided(fd_, data, left);
        if (put <= 0) {
          failed = errno ? errno : EIO;
          break;
        }
        data += put;
        left -= size_t(put);
      }
      if (!failed) {
        // The flushing thread starts the write-back before its flush, so
        // that this one goes on writing. Starting it is only a hint: its
        // failure changes nothing.
        if (after.flush && after.write_back)
          after.flush->Request(after.flush_injected, after.from, after.length,
                               after.write_back_fails);
        else if (after.write_back)
          fault::WriteBackDecided(fd_, after.from, after.length, after.write_back_fails);
        if (after.flush && !after.write_back) after.flush->Request(after.flush_injected);
      }
    }
    lock.lock();
    pending_.swap(spare_);
    if (failed && !error_) error_ = failed;
    busy_ = false;
    wake_.notify_all();
  }
}

}  // namespace qv
