#include "platform/text_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include "platform/errors.h"
#include "platform/fault_injection.h"

namespace qv {

namespace {
// Large enough that reading or writing a table costs few system calls.
constexpr size_t kBufferSize = 1 << 18;
// How much a writer lets the file system hold before it asks for the bytes
// to be written back.
constexpr size_t kWriteBackChunk = 1 << 23;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::string reason = errno ? std::strerror(errno) : "unknown error";
  throw InOutError(what + " " + path + ": " + reason);
}
}  // namespace

TextReader::TextReader(const std::string& path) : path_(path) {
  errno = 0;
  fd_ = fault::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot open", path);
  // Tables are read front to back once: let the file system read ahead far.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  buffer_.resize(kBufferSize);
}

TextReader::~TextReader() {
  if (fd_ >= 0) fault::Close(fd_);
}

bool TextReader::Fill() {
  if (eof_ || fd_ < 0) return false;
  size_t keep = end_ - pos_;
  if (keep && pos_) std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
  pos_ = 0;
  end_ = keep;
  // A line longer than the buffer: make room for more of it.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  errno = 0;
  ssize_t got = fault::Read(fd_, buffer_.data() + end_, buffer_.size() - end_);
  if (got < 0) Fail("Cannot read", path_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool TextReader::AtEnd() {
  if (pos_ < end_) return false;
  return !Fill();
}

bool TextReader::NextLine(size_t& start, size_t& length) {
  if (fd_ < 0) throw InOutError("File not open for reading: " + path_);
  size_t scanned = pos_;
  for (;;) {
    const void* lf = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    if (lf) {
      size_t at = static_cast<const char*>(lf) - buffer_.data();
      start = pos_;
      length = at - pos_;
      if (length && buffer_[at - 1] == '\r') --length;
      pos_ = at + 1;
      return true;
    }
    size_t seen = end_ - pos_;
    if (!Fill()) {
      if (pos_ == end_) return false;
      start = pos_;
      length = end_ - pos_;
      pos_ = end_;
      return true;
    }
    scanned = pos_ + seen;  // Fill moved the line's start to pos_
  }
}

bool TextReader::ReadLine(std::string& line) {
  line.clear();
  size_t start = 0, length = 0;
  if (!NextLine(start, length)) return false;
  line.assign(buffer_.data() + start, length);
  return true;
}

bool TextReader::ReadLine(std::string_view& line) {
  line = {};
  size_t start = 0, length = 0;
  if (!NextLine(start, length)) return false;
  line = std::string_view(buffer_.data() + start, length);
  return true;
}

void TextReader::Close() {
  if (fd_ >= 0) {
    // Nothing was written through this file: a failed close loses nothing.
    fault::Close(fd_);
    fd_ = -1;
  }
}

TextWriter::TextWriter(const std::string& path) : path_(path) {
  errno = 0;
  fd_ = fault::Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail("Cannot create", path);
  buffer_.reserve(kBufferSize);
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) fault::Close(fd_);
}

void TextWriter::Flush() {
  const char* data = buffer_.data();
  size_t left = buffer_.size();
  while (left > 0) {
    errno = 0;
    ssize_t put = fault::Write(fd_, data, left);
    if (put <= 0) Fail("Cannot write", path_);
    data += put;
    left -= static_cast<size_t>(put);
  }
  written_ += buffer_.size();
  buffer_.clear();
  // Start writing back what has piled up, so that a closing Sync() finds
  // little left to wait for. Only a hint: its failure changes nothing.
  if (written_ - kicked_ >= kWriteBackChunk) {
    ::sync_file_range(fd_, static_cast<off_t>(kicked_),
                      static_cast<off_t>(written_ - kicked_), SYNC_FILE_RANGE_WRITE);
    kicked_ = written_;
  }
}

void TextWriter::WriteLine(std::string_view line) {
  if (fd_ < 0) throw InOutError("File not open for writing: " + path_);
  buffer_.append(line);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextWriter::Sync() {
  if (fd_ < 0) throw InOutError("File not open for writing: " + path_);
  Flush();
  errno = 0;
  if (fault::Sync(fd_) != 0) Fail("Cannot write", path_);
}

void TextWriter::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    Flush();
  } catch (...) {
    fd_ = -1;
    fault::Close(fd);
    throw;
  }
  fd_ = -1;
  errno = 0;
  if (fault::Close(fd) != 0) Fail("Cannot write", path_);
}

}  // namespace qv
