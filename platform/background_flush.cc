/*
 * Syncs a file from a worker thread, taking requests through one shared slot guarded by mutex_
 * instead of a queue. Request fills or widens the slot and wakes Loop, which copies and clears it
 * before working. Failures come back through error_, and Finish sets stop_ and joins the thread.
 */
#include "platform/background_flush.h"

#include <algorithm>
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

void BackgroundFlush::Request(int injected, off_t from, off_t length,
                              bool write_back_fails) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!back_pending_) {
      back_from_ = from;
      back_to_ = from + length;
    } else {
      // The merged range covers any gap: [0, 10) and [20, 30) become [0, 30).
      back_from_ = std::min(back_from_, from);
      back_to_ = std::max(back_to_, from + length);
    }
    back_pending_ = true;
    back_fails_ |= write_back_fails;
    pending_ = true;
    if (!pending_injected_) pending_injected_ = injected;
  }
  wake_.notify_one();
}

int BackgroundFlush::Error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

int BackgroundFlush::Finish(bool leave_pending) {
  // After a first Finish the thread is no longer joinable, so the destructor's call only reads the
  // error.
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
    // Testing pending_ and not stop_ lets a request made before the stop still be flushed.
    if (!pending_) return;  // stopped, with every request made
    const int injected = pending_injected_;
    pending_ = false;
    pending_injected_ = 0;
    const bool back = back_pending_, back_fails = back_fails_;
    const off_t back_from = back_from_, back_to = back_to_;
    back_pending_ = back_fails_ = false;
    // Released during the disk calls, so Request and Error do not wait for them.
    lock.unlock();
    // Starting the write-back is only a hint: its failure changes nothing.
    if (back) fault::WriteBackDecided(fd_, back_from, back_to - back_from, back_fails);
    // EIO stands in when errno is 0, since a 0 here would read as success.
    const int failed = fault::DataSync(fd_, injected) != 0 ? (errno ? errno : EIO) : 0;
    lock.lock();
    if (failed && !error_) error_ = failed;
  }
}

}  // namespace qv
