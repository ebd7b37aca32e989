#include "platform/text_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/background_flush.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/write_behind.h"

namespace qv {

namespace {
// Large enough that reading or writing a table costs few system calls.
constexpr size_t kBufferSize = 1 << 18;
// What a reader reads first; each later read is as long as all before it,
// up to the buffer's size.
constexpr size_t kFirstRead = 1 << 16;
// How much a writer lets the file system hold before it has the bytes
// written back and flushed.
std::atomic<size_t> flush_interval{size_t{1} << 23};
// Raw bytes of at least this size go to the file system straight from
// where they are instead of through the writer's buffer.
constexpr size_t kDirectWrite = 1 << 16;
// Lines and stretches of at least this size go out from where they are
// also while a thread writes behind: shorter ones are copied, so that the
// writes of a long file stay on that thread, and the copy costs little
// memory next to them.
constexpr size_t kLongWrite = size_t{1} << 23;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  std::string reason = errno ? std::strerror(errno) : "unknown error";
  throw InOutError(what + " " + path + ": " + reason);
}
}  // namespace

void TextReader::Buffer::resize(size_t size) {
  void* const grown = std::realloc(data_, std::max<size_t>(size, 1));
  if (!grown) throw std::bad_alloc();
  data_ = static_cast<char*>(grown);
  size_ = size;
}

void SetFlushInterval(size_t bytes) {
  flush_interval.store(std::max<size_t>(bytes, 1), std::memory_order_relaxed);
}

size_t FlushInterval() {
  return flush_interval.load(std::memory_order_relaxed);
}

TextReader::TextReader(const std::string& path) : path_(path) {
  // The buffer first: a constructor that throws after the open would leave
  // the descriptor open, as no destructor runs.
  buffer_.resize(kBufferSize);
  errno = 0;
  // Only a regular file is read: a FIFO would block the open or the reads
  // for ever, a device like /dev/zero never end. O_NONBLOCK keeps the open
  // of a FIFO from waiting and changes nothing for a regular file.
  fd_ = fault::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) Fail("Cannot open", path);
  struct stat st;
  const bool examined = fault::FStat(fd_, &st) == 0;
  if (!examined || !S_ISREG(st.st_mode)) {
    const int error = errno;
    fault::Close(fd_);
    fd_ = -1;
    errno = error;
    if (!examined) Fail("Cannot examine", path);
    throw InOutError("Not a regular file: " + path);
  }
  // Tables are read front to back once: let the file system read ahead far.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TextReader::TextReader(int fd, const std::string& path)
    : path_(path), fd_(fd), owned_(false) {
  buffer_.resize(kBufferSize);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TextReader::~TextReader() {
  if (target_) {
    // Lines kept for the writer are its lines: they go to it now. Should
    // that fail, the writer's Close() reports it.
    try {
      Drain();
    } catch (...) {
      target_->failed_ = true;
    }
    target_->source_ = nullptr;
  }
  if (fd_ >= 0 && owned_) fault::Close(fd_);
}

bool TextReader::Fill() {
  if (eof_ || fd_ < 0) return false;
  // A run asked to stop stops at the next stretch it reads.
  CheckCancel();
  // The kept lines go out before their bytes move; the marked ones stay,
  // and so does the line last read, which may still be kept or marked.
  if (HasKept()) Drain();
  size_t from = std::min(pos_, line_start_);
  if (mark_ != kNone) from = std::min(from, mark_);
  size_t keep = end_ - from;
  if (keep && from) std::memmove(buffer_.data(), buffer_.data() + from, keep);
  pos_ -= from;
  line_start_ -= from;
  if (mark_ != kNone) mark_ -= from;
  // Where the lines kept so far end, so that none is kept twice; what lay
  // before `from` has gone out.
  keep_end_ = keep_begin_ = keep_end_ > from ? keep_end_ - from : 0;
  end_ = keep;
  // A line longer than the buffer: make room for more of it. The room
  // doubles, but each read fills only an eighth of it beyond the buffer's
  // first size, so that the bytes after a long line held in memory stay
  // few next to it.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  // The first reads are shorter, each as long as all before it: a pass
  // that reads only the start of a table (SELECT stops after its 500th
  // block) copies and touches little more than it needs.
  const size_t room =
      std::min({buffer_.size() - end_, std::max(kBufferSize, buffer_.size() / 8),
                std::max(kFirstRead, read_)});
  errno = 0;
  ssize_t got = fault::Read(fd_, buffer_.data() + end_, room);
  if (got < 0) Fail("Cannot read", path_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  end_ += static_cast<size_t>(got);
  read_ += static_cast<size_t>(got);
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
      const bool crlf = length && buffer_[at - 1] == '\r';
      if (crlf) --length;
      pos_ = at + 1;
      line_start_ = start;
      line_bare_ = !crlf;
      mark_bare_ |= line_bare_;
      return true;
    }
    size_t seen = end_ - pos_;
    if (!Fill()) {
      if (pos_ == end_) return false;
      start = pos_;
      length = end_ - pos_;
      pos_ = end_;
      line_start_ = start;
      line_bare_ = true;  // the last line, without a line end
      mark_bare_ = true;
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

bool TextReader::ReadLineSlow(std::string_view& line) {
  line = {};
  size_t start = 0, length = 0;
  if (!NextLine(start, length)) return false;
  line = std::string_view(buffer_.data() + start, length);
  return true;
}

void TextReader::CopyTo(TextWriter* target) {
  if (target_ == target) return;
  if (target_) {
    Drain();
    target_->source_ = nullptr;
  }
  keep_begin_ = keep_end_ = 0;
  keep_bare_ = false;
  target_ = target;
  if (target) {
    // The reader the writer had before lets go: what it kept goes out first.
    if (TextReader* other = target->source_) {
      other->Drain();
      other->target_ = nullptr;
    }
    target->source_ = this;
  }
}

void TextReader::Mark() {
  mark_ = line_start_;
  mark_bare_ = line_bare_;
}

void TextReader::KeepMarked() {
  if (mark_ == kNone) return;
  if (target_) {
    // Lines kept already are kept once, also when they have gone out to
    // the writer since: the stretch's end stays where they ended.
    if (mark_ < keep_end_) mark_ = keep_end_;
    // The stretch is one run of bytes: lines that do not follow it
    // directly begin a new one once it has gone out.
    if (HasKept() && keep_end_ != mark_) Drain();
    if (!HasKept()) {
      keep_begin_ = mark_;
      keep_bare_ = false;
    }
    keep_end_ = pos_;
    keep_bare_ |= mark_bare_;
  }
  mark_ = kNone;
}

void TextReader::KeepBytes(uint64_t count) {
  if (fd_ < 0) throw InOutError("File not open for reading: " + path_);
  mark_ = kNone;
  while (count > 0) {
    // Nothing before where reading stands is held back by a refill.
    line_start_ = pos_;
    if (pos_ == end_ && !Fill()) throw InOutError("Unexpected end of " + path_);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(count, end_ - pos_));
    if (target_) {
      if (HasKept() && keep_end_ != pos_) Drain();
      if (!HasKept()) {
        keep_begin_ = pos_;
        keep_bare_ = false;
      }
      keep_end_ = pos_ + take;
    }
    pos_ += take;
    count -= take;
  }
  line_start_ = pos_;
  line_bare_ = false;
}

void TextReader::SkipBytes(size_t count) {
  if (count > end_ - pos_) throw InOutError("Skipping past the buffer of " + path_);
  pos_ += count;
  line_start_ = pos_;
  line_bare_ = false;
  mark_ = kNone;
}

bool TextReader::Peek(std::string_view& bytes, size_t at_least) {
  if (fd_ < 0) throw InOutError("File not open for reading: " + path_);
  // A refill keeps the line last read (and the marked ones), which may
  // still be kept.
  while (end_ - pos_ < at_least && Fill()) {
  }
  bytes = std::string_view(buffer_.data() + pos_, end_ - pos_);
  return !eof_;
}

size_t TextReader::TakeBytes(char* to, size_t size) {
  if (fd_ < 0) throw InOutError("File not open for reading: " + path_);
  if (HasKept()) Drain();
  size_t taken = std::min(size, end_ - pos_);
  std::memcpy(to, buffer_.data() + pos_, taken);
  pos_ += taken;
  line_start_ = pos_;
  line_bare_ = false;
  mark_ = kNone;
  if (pos_ == end_) pos_ = end_ = line_start_ = 0;
  keep_begin_ = keep_end_ = pos_;
  while (taken < size && !eof_) {
    // As in Fill: a run asked to stop stops at the next stretch it reads.
    CheckCancel();
    errno = 0;
    const ssize_t got = fault::Read(fd_, to + taken, size - taken);
    if (got < 0) Fail("Cannot read", path_);
    if (got == 0) eof_ = true;
    taken += size_t(got);
  }
  return taken;
}

void TextReader::GiveBack(std::string_view bytes) {
  if (fd_ < 0) throw InOutError("File not open for reading: " + path_);
  const size_t n = bytes.size();
  if (n <= pos_) {
    pos_ -= n;
  } else {
    const size_t rest = end_ - pos_;
    if (n + rest > buffer_.size()) buffer_.resize(n + rest);
    std::memmove(buffer_.data() + n, buffer_.data() + pos_, rest);
    pos_ = 0;
    end_ = n + rest;
  }
  if (n) std::memcpy(buffer_.data() + pos_, bytes.data(), n);
  line_start_ = keep_begin_ = keep_end_ = pos_;
  line_bare_ = false;
  mark_ = kNone;
}

void TextReader::Drain() {
  if (target_ && HasKept()) {
    const std::string_view bytes(buffer_.data() + keep_begin_, keep_end_ - keep_begin_);
    if (keep_bare_)
      target_->AppendLines(bytes);
    else
      target_->Append(bytes);
  }
  keep_begin_ = keep_end_;
  keep_bare_ = false;
}

void TextReader::Close() {
  if (fd_ >= 0) {
    // Nothing was written through this file: a failed close loses nothing.
    if (owned_) fault::Close(fd_);
    fd_ = -1;
  }
}

TextWriter::TextWriter(const std::string& path) : path_(path) {
  buffer_.reserve(kBufferSize);  // before the open, as in the reader
  errno = 0;
  fd_ = fault::Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail("Cannot create", path);
}

TextWriter::TextWriter(int fd, const std::string& path)
    : path_(path), fd_(fd), owned_(false) {
  buffer_.reserve(kBufferSize);
  // A writer may begin further into the file (after a copy made in the
  // kernel): its write-back ranges start there.
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  start_ = at > 0 ? static_cast<size_t>(at) : 0;
}

TextWriter::~TextWriter() {
  if (source_) source_->target_ = nullptr;
  behind_.reset();  // before the flushes it asks for, and the descriptor
  flush_.reset();   // before the descriptor goes
  Release();
}

int TextWriter::Release() {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0 || !owned_) return 0;
  return fault::Close(fd);
}

void TextWriter::Flush() {
  if (behind_) {
    HandOver();
    return;
  }
  Put(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void TextWriter::FlushFull() {
  // A file that fills its buffer is a long one: from now on the buffers
  // are written from a thread of their own while the next one fills. A
  // thread not had leaves the writes here.
  if (!behind_) {
    try {
      behind_ = std::make_unique<WriteBehind>(fd_);
    } catch (const std::exception&) {
      errno = 0;
    }
  }
  Flush();
}

void TextWriter::HandOver() {
  if (buffer_.empty()) return;
  written_ += buffer_.size();
  WriteBehind::After after;
  // As in Put: the write-back of what piled up starts after its bytes,
  // and a flush follows.
  if (written_ - kicked_ >= FlushInterval()) {
    after.write_back = true;
    after.write_back_fails = fault::WriteBackAsked();
    after.from = static_cast<off_t>(start_ + kicked_);
    after.length = static_cast<off_t>(written_ - kicked_);
    kicked_ = written_;
    after.flush_injected = fault::FlushAsked();
    if (!flush_) {
      try {
        flush_ = std::make_unique<BackgroundFlush>(fd_);
      } catch (const std::exception&) {
        // Without a thread of its own the flush is made once the writes
        // are done, as the closing Sync() makes it.
      }
    }
    after.flush = flush_.get();
  }
  // A write decided here to fail fails here, as it would without the
  // thread; one the file system fails is learnt of at the next hand-over.
  if (const int injected = fault::WriteAsked()) {
    failed_ = true;
    errno = injected;
    Fail("Cannot write", path_);
  }
  if (const int error = behind_->HandOver(buffer_, after)) {
    failed_ = true;
    errno = error;
    Fail("Cannot write", path_);
  }
  if (const int error = flush_ ? flush_->Error() : 0) {
    failed_ = true;
    errno = error;
    Fail("Cannot write", path_);
  }
}

void TextWriter::FinishWrites() {
  if (!behind_) return;
  const int error = behind_->Wait();
  behind_.reset();
  if (error) {
    failed_ = true;
    errno = error;
    Fail("Cannot write", path_);
  }
}

void TextWriter::CheckWritable() const {
  if (fd_ >= 0 && !failed_) return;
  // After a failure some of the bytes before it may or may not be in the
  // file: nothing that follows can make it what was written.
  if (failed_) throw InOutError("Cannot write " + path_ + ": an earlier write failed");
  throw InOutError("File not open for writing: " + path_);
}

void TextWriter::Put(const char* data, size_t size) {
  size_t left = size;
  while (left > 0) {
    errno = 0;
    ssize_t put = fault::Write(fd_, data, left);
    if (put <= 0) {
      failed_ = true;
      Fail("Cannot write", path_);
    }
    data += put;
    left -= static_cast<size_t>(put);
  }
  written_ += size;
  if (written_ - kicked_ < FlushInterval()) return;
  // What has piled up goes to disk now, alongside the writing, so that a
  // closing Sync() finds little left to wait for. Starting the write-back
  // is only a hint: its failure changes nothing. The flush waits for the
  // device, so it runs on a thread of its own (or here, should no thread
  // be had); a flush that failed fails the writer from then on.
  fault::WriteBack(fd_, static_cast<off_t>(start_ + kicked_),
                   static_cast<off_t>(written_ - kicked_));
  kicked_ = written_;
  const int injected = fault::FlushAsked();
  if (!flush_) {
    try {
      flush_ = std::make_unique<BackgroundFlush>(fd_);
    } catch (const std::exception&) {
      errno = 0;
      if (fault::DataSync(fd_, injected) != 0) {
        failed_ = true;
        Fail("Cannot write", path_);
      }
      return;
    }
  }
  flush_->Request(injected);
  if (const int error = flush_->Error()) {
    failed_ = true;
    errno = error;
    Fail("Cannot write", path_);
  }
}

void TextWriter::FinishFlushes(bool syncing) {
  if (!flush_) return;
  const int error = flush_->Finish(syncing);
  flush_.reset();
  if (error) {
    failed_ = true;
    errno = error;
    Fail("Cannot write", path_);
  }
}

void TextWriter::WriteLine(std::string_view line) {
  CheckWritable();
  TakeKept();
  if (line.size() >= kLongWrite) {
    PutDirect(line);
    Append("\r\n");
    return;
  }
  buffer_.append(line);
  buffer_.append("\r\n", 2);
  if (buffer_.size() >= kBufferSize) FlushFull();
}

void TextWriter::WriteRaw(std::string_view bytes) {
  CheckWritable();
  TakeKept();
  Append(bytes);
}

void TextWriter::WriteOwned(std::string& bytes) {
  CheckWritable();
  TakeKept();
  // A short stretch, or one written while no thread writes behind, goes
  // the way of any other bytes.
  if (bytes.size() < kBufferSize) {
    Append(bytes);
    bytes.clear();
    return;
  }
  if (!behind_) FlushFull();
  if (!behind_) {
    Append(bytes);
    bytes.clear();
    return;
  }
  // What is buffered goes first; then the stretch itself is the buffer
  // handed over, and the one given back is the writer's from now on.
  HandOver();
  buffer_.swap(bytes);
  HandOver();
  bytes.clear();
}

void TextWriter::Append(std::string_view bytes) {
  CheckWritable();
  // Without a thread writing behind, large stretches go to the file system
  // straight from where they are; with one, they are copied into the
  // buffer, which costs less than a write the thread would wait for.
  if (bytes.size() >= kDirectWrite && !behind_) {
    Flush();
    Put(bytes.data(), bytes.size());
    if (written_ >= kBufferSize) FlushFull();
    return;
  }
  // Long stretches go straight out in any case: copied, they would be held
  // twice, by the buffer and by the thread writing it.
  if (bytes.size() >= kLongWrite) {
    PutDirect(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) FlushFull();
}

void TextWriter::PutDirect(std::string_view bytes) {
  if (behind_) {
    HandOver();
    if (const int error = behind_->Wait()) {
      failed_ = true;
      errno = error;
      Fail("Cannot write", path_);
    }
  } else {
    Flush();
  }
  Put(bytes.data(), bytes.size());
}

void TextWriter::AppendLines(std::string_view text) {
  CheckWritable();
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    size_t next = text.size();
    std::string_view line = text;
    if (lf) {
      const size_t at = static_cast<const char*>(lf) - text.data();
      next = at + 1;
      line = text.substr(0, at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if (line.size() >= kLongWrite)
      PutDirect(line);
    else
      buffer_.append(line);
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kBufferSize) FlushFull();
    text.remove_prefix(next);
  }
}

void TextWriter::Sync() {
  CheckWritable();
  TakeKept();
  Flush();
  FinishWrites();
  FinishFlushes(true);
  errno = 0;
  // After a failed fsync the file system may have dropped the bytes it
  // could not write and a second one succeed: the writer stays failed.
  if (fault::Sync(fd_) != 0) {
    failed_ = true;
    Fail("Cannot write", path_);
  }
}

void TextWriter::Close() {
  if (failed_) {
    behind_.reset();
    flush_.reset();
    Release();
    CheckWritable();
  }
  if (fd_ < 0) return;
  try {
    TakeKept();
    Flush();
    FinishWrites();
    FinishFlushes();
  } catch (...) {
    behind_.reset();
    flush_.reset();
    failed_ = true;
    Release();
    throw;
  }
  errno = 0;
  if (Release() != 0) {
    failed_ = true;
    Fail("Cannot write", path_);
  }
}

}  // namespace qv
