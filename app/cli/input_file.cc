#include "app/cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/cancel.h"

namespace qv::app {
namespace {

// Read in pieces of this size, looking for a stop between them.
constexpr size_t kPiece = size_t{1} << 20;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Hands the descriptor over; the holder closes nothing then.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

InputError SystemError(int error) {
  return InputError(std::strerror(error), false);
}

InputError TooLong(size_t limit) {
  return InputError("it holds more than " + MiBText(limit), true);
}

}  // namespace

std::string MiBText(size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

namespace {

int64_t ModifiedNs(const struct stat& info) {
  return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Opens `path` for reading when it is a regular file, and gives what it
// found of it in `info`. It is opened without waiting, so a pipe without a
// writer cannot hold the run up before it is refused.
int OpenRegularFile(const std::string& path, struct stat& info) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) throw SystemError(errno);
  if (::fstat(file.Get(), &info) != 0) throw SystemError(errno);
  if (S_ISDIR(info.st_mode)) throw SystemError(EISDIR);
  if (!S_ISREG(info.st_mode))
    throw InputError("not a regular file (a pipe, a device or a socket is not read)",
                     false);
  return file.Release();
}

}  // namespace

InputFile::InputFile(const std::string& path) {
  struct stat info;
  Descriptor file(OpenRegularFile(path, info));
  size_ = static_cast<size_t>(info.st_size);
  modified_ns_ = ModifiedNs(info);
  fd_ = file.Release();
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t InputFile::Read(char* into, size_t n) {
  for (;;) {
    CheckCancel();
    const ssize_t got = ::read(fd_, into, n);
    if (got > 0) Digest(into, static_cast<size_t>(got));
    if (got == 0 && n > 0) now_.ended = true;
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw SystemError(errno);
  }
}

void InputFile::Rewind() {
  struct stat info;
  if (::fstat(fd_, &info) != 0) throw SystemError(errno);
  if (static_cast<size_t>(info.st_size) != size_ || ModifiedNs(info) != modified_ns_)
    throw InputError("it was changed while it was read", false);
  if (::lseek(fd_, 0, SEEK_SET) != 0) throw SystemError(errno);
  before_ = now_;
  now_ = Reading();
  rewound_ = true;
}

bool InputFile::SameAsBefore() const {
  return rewound_ && now_.ended && before_.ended && now_ == before_;
}

// Each 8 bytes are mixed into the digest by a multiply; the reads may cut
// the text anywhere, so the bytes are taken as one stream, a word at a
// time, with those of an unfinished word kept until it is whole. Not a
// defence against a file made to collide, which its size and time stamp,
// checked at each Rewind, already bar; it tells a file that changed.
void InputFile::Digest(const char* bytes, size_t n) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t digest = now_.digest;
  size_t at = 0;
  size_t held = now_.bytes & 7;
  uint64_t partial = now_.partial;
  while (held && at < n) {
    partial |= uint64_t(uint8_t(bytes[at++])) << (8 * held);
    held = (held + 1) & 7;
    if (!held) {
      digest = (digest ^ partial) * kMultiplier;
      digest ^= digest >> 32;
      partial = 0;
    }
  }
  for (; n - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    digest = (digest ^ word) * kMultiplier;
    digest ^= digest >> 32;
  }
  for (; at < n; ++at, ++held) partial |= uint64_t(uint8_t(bytes[at])) << (8 * held);
  now_.bytes += n;
  now_.digest = digest;
  now_.partial = partial;
}

std::string ReadRegularFile(const std::string& path, size_t limit) {
  struct stat info;
  const Descriptor file(OpenRegularFile(path, info));
  const size_t size = static_cast<size_t>(info.st_size);
  if (size > limit) throw TooLong(limit);
  std::string text;
  try {
    // The file may grow while it is read: one piece more than its size
    // leaves room for the read that finds its end.
    text.reserve(size + kPiece);
    for (;;) {
      CheckCancel();
      const size_t had = text.size();
      text.resize(had + kPiece);
      const ssize_t got = ::read(file.Get(), text.data() + had, kPiece);
      if (got < 0) {
        const int error = errno;
        text.resize(had);
        if (error == EINTR) continue;
        throw SystemError(error);
      }
      text.resize(had + static_cast<size_t>(got));
      if (got == 0) return text;
      if (text.size() > limit) throw TooLong(limit);
    }
  } catch (const std::bad_alloc&) {
    throw SystemError(ENOMEM);
  }
}

}  // namespace qv::app
