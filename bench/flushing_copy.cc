// The floor of a rewrite that puts its file on disk while it writes it: a
// plain copy of a file, 256 KiB at a time, that starts the write-back of
// every 8 MiB it has written (sync_file_range) and has a thread of its own
// flush the file (fdatasync), then syncs the copy at the end. It shares no
// code with the engine, so bench/run can hold the engine's changes, which
// do the same and more, to what the disk allows this way.
//
//   flushing_copy FROM TO
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t kChunk = size_t{1} << 18;
constexpr off_t kInterval = off_t{1} << 23;

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: flushing_copy FROM TO\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(argv[1]);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return Fail(argv[2]);

  std::mutex mutex;
  std::condition_variable wake;
  bool asked = false, done = false;
  int flush_failed = 0;
  std::thread flusher([&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return asked || done; });
      if (!asked) return;
      asked = false;
      lock.unlock();
      const int failed = fdatasync(out);
      lock.lock();
      if (failed) flush_failed = 1;
    }
  });

  std::vector<char> buffer(kChunk);
  off_t written = 0, kicked = 0;
  int status = 0;
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0) {
      status = Fail("read");
      break;
    }
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const ssize_t put = write(out, buffer.data() + at, size_t(got - at));
      if (put <= 0) {
        status = Fail("write");
        break;
      }
      at += put;
    }
    if (status) break;
    written += got;
    if (written - kicked >= kInterval) {
      sync_file_range(out, kicked, written - kicked, SYNC_FILE_RANGE_WRITE);
      kicked = written;
      {
        std::lock_guard<std::mutex> lock(mutex);
        asked = true;
      }
      wake.notify_one();
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    asked = false;  // the fsync below covers a flush not yet begun
  }
  wake.notify_one();
  flusher.join();
  if (!status && flush_failed) status = Fail("fdatasync");
  if (!status && fsync(out) != 0) status = Fail("fsync");
  if (close(out) != 0 && !status) status = Fail("close");
  close(in);
  return status;
}
