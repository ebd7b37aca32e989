#include "platform/text_file.h"

#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace qv {

namespace {
constexpr size_t kBufferSize = 1 << 16;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::string reason = errno ? std::strerror(errno) : "unknown error";
  throw InOutError(what + " " + path + ": " + reason);
}
}  // namespace

TextReader::TextReader(const std::string& path) : path_(path), buffer_(kBufferSize) {
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) Fail("Cannot open", path);
}

TextReader::~TextReader() {
  if (file_) std::fclose(file_);
}

bool TextReader::Fill() {
  if (eof_ || !file_) return false;
  size_t keep = end_ - pos_;
  if (keep && pos_) std::memmove(buffer_.data(), buffer_.data() + pos_, keep);
  pos_ = 0;
  end_ = keep;
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  errno = 0;
  size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (got == 0) {
    if (std::ferror(file_)) Fail("Cannot read", path_);
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

bool TextReader::AtEnd() {
  if (pos_ < end_) return false;
  return !Fill();
}

bool TextReader::ReadLine(std::string& line) {
  line.clear();
  if (!file_) throw InOutError("File not open for reading: " + path_);
  size_t scanned = pos_;
  for (;;) {
    const char* start = buffer_.data() + scanned;
    const void* lf = std::memchr(start, '\n', end_ - scanned);
    if (lf) {
      size_t at = static_cast<const char*>(lf) - buffer_.data();
      size_t len = at - pos_;
      if (len && buffer_[at - 1] == '\r') --len;
      line.assign(buffer_.data() + pos_, len);
      pos_ = at + 1;
      return true;
    }
    size_t seen = end_ - pos_;
    if (!Fill()) {
      if (pos_ == end_) return false;
      line.assign(buffer_.data() + pos_, end_ - pos_);
      pos_ = end_;
      return true;
    }
    scanned = pos_ + seen;
  }
}

void TextReader::Close() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

TextWriter::TextWriter(const std::string& path) : path_(path) {
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) Fail("Cannot create", path);
  buffer_.reserve(kBufferSize);
}

TextWriter::~TextWriter() {
  if (file_) std::fclose(file_);
}

void TextWriter::Flush() {
  if (buffer_.empty()) return;
  errno = 0;
  size_t put = std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
  if (put != buffer_.size()) Fail("Cannot write", path_);
  buffer_.clear();
}

void TextWriter::WriteLine(std::string_view line) {
  if (!file_) throw InOutError("File not open for writing: " + path_);
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) Flush();
}

void TextWriter::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  try {
    Flush();
  } catch (...) {
    file_ = nullptr;
    std::fclose(f);
    throw;
  }
  file_ = nullptr;
  errno = 0;
  bool flushed = std::fflush(f) == 0;
  bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) Fail("Cannot write", path_);
}

}  // namespace qv
