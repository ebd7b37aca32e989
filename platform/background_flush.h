// Puts a file's written bytes on disk from a thread of its own while the
// writer goes on writing, so that the fsync which ends a long write finds
// only the last stretch still to go; it can start their write-back too. A flush asked for
// while one is under way runs once that one is done; several asked for meanwhile run as
// one.
//
// A flush that fails is never forgotten: the kernel reports a write-back
// error once per open file, to the first sync that asks, so an error met
// here would be lost to the writer's own fsync. The first one is kept and
// handed to the writer, which then fails as its fsync would have.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv {

class BackgroundFlush {
 public:
  // Flushes `fd`, which must stay open until Finish() or the destructor.
  explicit BackgroundFlush(int fd);
  // Waits for the flush under way, as Finish() does, dropping its result.
  ~BackgroundFlush();
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  // Asks for a flush and returns at once. `injected` is the errno the
  // flush is to fail with instead of making the call (fault injection
  // decides it on the asking thread); 0 makes the real call.
  void Request(int injected);
  // The same, the write-back of [from, from + length) started first
  // (`write_back_fails`: fault injection decided that start to fail),
  // so that the thread writing the file does not wait for it. Ranges
  // asked for meanwhile start as one.
  void Request(int injected, off_t from, off_t length, bool write_back_fails);
  // The errno of the first flush that failed so far, 0 when none has;
  // does not wait.
  int Error();
  // Runs the flushes asked for and not yet made, stops the thread and
  // returns Error(). With `leave_pending`, a flush asked for and not yet
  // begun is not made: the caller's own fsync, which follows, puts the
  // same bytes on disk, one wait sooner. (One that fault injection made to
  // fail still fails.)
  int Finish(bool leave_pending = false);

 private:
  void Loop();

  int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  int pending_injected_ = 0;
  // The write-back to start before the flush: [back_from_, back_to_).
  bool back_pending_ = false;
  bool back_fails_ = false;
  off_t back_from_ = 0;
  off_t back_to_ = 0;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace qv
