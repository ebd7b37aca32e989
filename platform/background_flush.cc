#include "platform/background_flush.h"

#include <cerrno>

#include "platform/fault_injection.h"

namespace qv {

BackgroundFlush::BackgroundFlush(int fd) : fd_(fd), thread_([this] { Loop(); }) {}

BackgroundFlush::~BackgroundFlush() {
  Finish();
}

void BackgroundFlush::Request(int injected) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
    // Requests made meanwhile run as one flush, which keeps the first
    // injected failure among them.
    if (!pending_injected_) pending_injected_ = injected;
  }
  wake_.notify_one();
}

int BackgroundFlush::Error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

int BackgroundFlush::Finish(bool leave_pending) {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      if (leave_pending && pending_) {
        if (pending_injected_ && !error_) error_ = pending_injected_;
        pending_ = false;
        pending_injected_ = 0;
      }
    }
    wake_.notify_one();
    thread_.join();
  }
  return Error();
}

void BackgroundFlush::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_) return;  // stopped, with every request made
    const int injected = pending_injected_;
    pending_ = false;
    pending_injected_ = 0;
    lock.unlock();
    const int failed = fault::DataSync(fd_, injected) != 0 ? (errno ? errno : EIO) : 0;
    lock.lock();
    if (failed && !error_) error_ = failed;
  }
}

}  // namespace qv
