/*
 * Keeps one process-wide state for counting and failing operations, and a separate one for the log
 * of disk changes. Arming raises g_active, after which the header's wrappers reach Trip before
 * their system call; Trip counts the operation and decides whether it fails. Stop lowers the flags
 * but leaves the figures for the test to read. Recording has its own flag and works with or
 * without arming: the Record functions build an Event and hand it to Add, which appends it under a
 * mutex.
 */
#include "platform/fault_injection.h"

#include <array>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace qv::fault {

namespace internal {
// Raised and lowered together with State::counting, so the inline check in FailNow costs no call
// while nothing is armed.
bool g_active = false;
// Atomic because other threads read it too; a relaxed load is enough, as the events themselves are
// guarded by Record::mutex.
std::atomic<bool> g_recording = false;
}  // namespace internal

namespace {

struct State {
  bool counting = false;
  int64_t count = 0;
  std::array<int64_t, kOpKinds> per_op{};
  int64_t fail_at = 0;  // 0: no operation picked by position
  bool sticky = false;
  bool every_of_kind = false;
  std::array<int, kOpKinds> every_error{};  // errno per kind; 0: not failed
  // 0 leaves the choice to UsualError when the operation trips, since only then is its kind known.
  int error = 0;
  int64_t failed = 0;
  // Has a meaning only while `failed` is above 0.
  Op first_failed = Op::kOpen;
};

State& Current() {
  static State state;
  return state;
}

// The errno a real call of each kind most often fails with. A delete never
// fails with ENOENT here: the layer takes that as "already gone".
int UsualError(Op op) {
  switch (op) {
    case Op::kOpen:
    case Op::kRename:
    case Op::kRenameNoReplace:
    case Op::kLink:
    case Op::kDelete:
      return EACCES;
    case Op::kAttributes:
      return EPERM;
    case Op::kWrite:
      return ENOSPC;
    default:
      return EIO;
  }
}

void Reset() {
  State& s = Current();
  s = State{};
  s.counting = true;
  internal::g_active = true;
}

}  // namespace

const char* OpName(Op op) {
  static const char* const kNames[] = {"open",
                                       "read",
                                       "write",
                                       "close",
                                       "sync",
                                       "rename",
                                       "rename without replacing",
                                       "link",
                                       "delete",
                                       "stat",
                                       "list",
                                       "write-back",
                                       "background flush",
                                       "change of mode or owner",
                                       "lock"};
  // Catches a missing name but not a swapped pair: the names must stand in the order of Op.
  static_assert(std::size(kNames) == kOpKinds);
  return kNames[static_cast<int>(op)];
}

bool internal::Trip(Op op) {
  State& s = Current();
  if (!s.counting) return false;
  // Counted before the decision, so the first operation after arming is number 1 and failed ones
  // count too.
  ++s.count;
  ++s.per_op[static_cast<int>(op)];
  int error = 0;
  // Failing by kind leaves position out of account. Otherwise, with fail_at 3, operations 1 and 2
  // pass and 3 fails; 4 and later fail only when sticky.
  if (s.every_of_kind)
    error = s.every_error[static_cast<int>(op)];
  else if (s.fail_at > 0 && (s.count == s.fail_at || (s.sticky && s.count > s.fail_at)))
    error = s.error ? s.error : UsualError(op);
  if (error == 0) return false;
  if (s.failed++ == 0) s.first_failed = op;
  errno = error;
  return true;
}

void StartCounting() {
  Reset();
}

void FailAt(int64_t k, bool sticky, int error) {
  Reset();
  State& s = Current();
  s.fail_at = k;
  s.sticky = sticky;
  s.error = error;
}

void FailEvery(Op op, int error) {
  // A second call in a row keeps the kinds and counts so far: reads armed first still fail once
  // syncs are added. After Stop or FailAt it starts afresh.
  if (!internal::g_active || !Current().every_of_kind) Reset();
  State& s = Current();
  s.every_of_kind = true;
  s.every_error[static_cast<int>(op)] = error ? error : UsualError(op);
}

void Stop() {
  Current().counting = false;
  internal::g_active = false;
}

int64_t Count() {
  return Current().count;
}
int64_t Count(Op op) {
  return Current().per_op[static_cast<int>(op)];
}
int64_t Failed() {
  return Current().failed;
}
Op FirstFailed() {
  return Current().first_failed;
}

namespace {

// What is recorded; the write-behind and flush threads record here too.
struct Record {
  std::mutex mutex;
  std::vector<Event> events;
  std::unordered_map<int, std::string> paths;  // descriptor: opened with
  int64_t syncs = 0;
};

Record& Recorded() {
  static Record record;
  return record;
}

// Keeps `event`; gives the number that pairs a sync's begin and end.
int64_t Add(Event event) {
  Record& r = Recorded();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A descriptor opened before recording began is not in the map, so its events keep an empty
  // path.
  if (event.fd >= 0 && event.path.empty()) {
    const auto known = r.paths.find(event.fd);
    if (known != r.paths.end()) event.path = known->second;
  }
  // The kernel reuses descriptor numbers, so a later open replaces the earlier path.
  if (event.kind == Event::kOpen) r.paths[event.fd] = event.path;
  if (event.kind == Event::kSyncBegin) event.sync = ++r.syncs;
  r.events.push_back(std::move(event));
  // Read from the stored event, as `event` was moved from, and still under the lock.
  return r.events.back().sync;
}

}  // namespace

void StartRecording() {
  Record& r = Recorded();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.events.clear();
  r.paths.clear();
  r.syncs = 0;
  internal::g_recording = true;
}

std::vector<Event> StopRecording() {
  Record& r = Recorded();
  std::lock_guard<std::mutex> lock(r.mutex);
  internal::g_recording = false;
  r.paths.clear();
  return std::exchange(r.events, {});
}

void internal::RecordOpen(int fd, const char* path, int flags) {
  Event event;
  event.kind = Event::kOpen;
  event.fd = fd;
  event.flags = flags;
  event.path = path;
  Add(std::move(event));
}

// Must run before anything else moves the descriptor: 50 bytes that leave the position at 150 are
// recorded at offset 100.
void internal::RecordWrite(int fd, const void* buf, ssize_t put) {
  Event event;
  event.kind = Event::kWrite;
  event.fd = fd;
  // Where the write went: the position it left, less what it put (right
  // for a file opened to append too).
  event.offset = static_cast<int64_t>(::lseek(fd, 0, SEEK_CUR)) - put;
  event.bytes.assign(static_cast<const char*>(buf), static_cast<size_t>(put));
  Add(std::move(event));
}

void internal::RecordWriteAt(int fd, int64_t offset, const void* buf, size_t put) {
  Event event;
  event.kind = Event::kWrite;
  event.fd = fd;
  event.offset = offset;
  event.bytes.assign(static_cast<const char*>(buf), put);
  Add(std::move(event));
}

void internal::RecordCopy(int in, int64_t in_at, int out, int64_t out_at, size_t put) {
  std::string bytes(put, '\0');
  size_t got = 0;
  while (got < put) {
    // Calls the system directly, so that recording neither adds to the operation count nor trips
    // an armed failure.
    const ssize_t n = ::pread(in, bytes.data() + got, put - got, off_t(in_at + got));
    if (n <= 0) break;
    got += size_t(n);
  }
  bytes.resize(got);
  RecordWriteAt(out, out_at, bytes.data(), bytes.size());
}

int64_t internal::RecordSyncBegin(int fd) {
  Event event;
  event.kind = Event::kSyncBegin;
  event.fd = fd;
  return Add(std::move(event));
}

// Called only for a sync that succeeded, so a begin without its end marks one that failed or had
// not finished.
void internal::RecordSyncEnd(int64_t sync) {
  Event event;
  event.kind = Event::kSyncEnd;
  event.sync = sync;
  Add(std::move(event));
}

// Leaves the descriptor map alone: after a rename, writes through an open descriptor still carry
// the path it was opened with.
void internal::RecordNames(Event::Kind kind, const char* from, const char* to) {
  Event event;
  event.kind = kind;
  event.path = from;
  event.to = to;
  Add(std::move(event));
}

}  // namespace qv::fault
