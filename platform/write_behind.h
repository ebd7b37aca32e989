// Writes a file's bytes from a thread of its own, in the order they are
// handed over, so that the thread filling the next buffer does not wait
// while the file system copies the last ones. Up to kQueued hand-overs wait
// to be written; the next waits until one of them is done, so the two
// threads seldom wait for each other, and the memory held stays bounded.
//
// After its bytes, a hand-over may ask the file's BackgroundFlush to start
// their write-back and flush them (or, without one, start the write-back
// here), so that these follow the bytes they are for. The fault injection decisions for
// them are made on the handing thread, which keeps the count of operations the same from
// run to run; the writer decides its own writes' there too, and fails at once.
//
// A write that fails is never forgotten: the first error is kept, nothing
// handed over after it is written, and the writer learns of it at its next
// hand-over or when it waits, and fails as the write itself would have.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class BackgroundFlush;

class WriteBehind {
 public:
  // What follows the bytes of one hand-over.
  struct After {
    bool write_back = false;  // start the write-back of [from, from + length)
    bool write_back_fails = false;
    off_t from = 0;
    off_t length = 0;
    BackgroundFlush* flush = nullptr;  // then ask it for a flush
    int flush_injected = 0;
  };

  // Writes to `fd`, which must stay open until Wait() or the destructor.
  explicit WriteBehind(int fd);
  // Waits for the write under way, dropping its result; hand-overs not
  // yet begun are dropped.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // How many hand-overs may wait to be written, and how many bytes of
  // them (more, when a single one is larger).
  static constexpr size_t kQueued = 4;
  static constexpr size_t kQueuedBytes = size_t{1} << 20;
  // How many written buffers are kept to be given back.
  static constexpr size_t kSpares = 2;

  // Waits until fewer than kQueued hand-overs wait, and few enough bytes
  // of them for `bytes` to join them (or none at all), then takes `bytes` to
  // be written after them, giving back in `bytes` an empty buffer (one
  // already written, when there is one, so its room is used again).
  // Returns the errno of the first write that failed so far, 0 when none
  // has.
  int HandOver(std::string& bytes, const After& after);
  // Waits until everything handed over is written; returns the errno of
  // the first write that failed, 0 when none has.
  int Wait();

 private:
  void Loop();

  struct Pending {
    std::string bytes;
    After after;
  };
  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Handed over and not yet written, oldest first; the first is being
  // written while busy_. (A deque keeps it in place while others are
  // added behind it.)
  std::deque<Pending> pending_;
  size_t pending_bytes_ = 0;
  std::vector<std::string> spares_;  // written, to be given back
  bool busy_ = false;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace qv
