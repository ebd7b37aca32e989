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
    // What has not begun is not written: the file is being given up.
    while (pending_.size() > (busy_ ? 1 : 0)) {
      pending_bytes_ -= pending_.back().bytes.size();
      pending_.pop_back();
    }
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int WriteBehind::HandOver(std::string& bytes, const After& after) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this, &bytes] {
    return pending_.empty() ||
           (pending_.size() < kQueued && pending_bytes_ + bytes.size() <= kQueuedBytes);
  });
  pending_bytes_ += bytes.size();
  pending_.push_back({std::move(bytes), after});
  bytes = std::string();
  if (!spares_.empty()) {
    bytes.swap(spares_.back());
    spares_.pop_back();
  }
  const int error = error_;
  lock.unlock();
  wake_.notify_all();
  return error;
}

int WriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return pending_.empty(); });
  return error_;
}

void WriteBehind::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !pending_.empty() || stop_; });
    if (pending_.empty()) return;  // stopped, with every hand-over written
    Pending& next = pending_.front();
    const After after = next.after;
    const bool failed_before = error_ != 0;
    busy_ = true;
    lock.unlock();
    // The bytes are the thread's own until they leave pending_.
    int failed = 0;
    if (!failed_before) {
      const char* data = next.bytes.data();
      size_t left = next.bytes.size();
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
    busy_ = false;
    pending_bytes_ -= next.bytes.size();
    next.bytes.clear();
    if (spares_.size() < kSpares) spares_.push_back(std::move(next.bytes));
    pending_.pop_front();
    if (failed && !error_) error_ = failed;
    wake_.notify_all();
  }
}

}  // namespace qv
