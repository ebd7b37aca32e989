// Line-by-line text files. Lines are written as their bytes followed by
// CR LF; a reader ends a line at LF and drops one CR right before it.
// Every open, read, write or close failure raises InOutError, and a writer
// counts as written only once Close() has succeeded; once one of its
// writes, its sync or its close has failed, every later call raises too.
// Both work on a large buffer of their own, so a line costs no system call
// and, once the line string has grown to the longest line, no allocation.
//
// A reader paired with a writer (CopyTo) can also copy lines unchanged
// without handing each one to the writer: the lines it is told to keep
// stay in its buffer as one stretch of raw bytes, which goes to the writer
// with one copy before anything else the writer is given, and whenever
// the reader refills its buffer, is paired anew or goes. Each line is
// copied at most once. The output is the same as one WriteLine per line:
// a stretch whose lines all end in CR LF is copied as it stands; one
// holding a line read with LF alone, or a last line without a line end,
// is written line by line.
//
// A long file's bytes go to disk while it is being written: every flush
// interval (8 MiB) the writer starts their write-back and has a thread of
// its own flush the file (BackgroundFlush), so that the closing Sync()
// waits only for the last stretch. A flush that fails fails the writer as
// a failing Sync() does. From its first full buffer on, a writer also has
// its buffers written by a thread of its own (WriteBehind) while it fills
// the next; a write that fails there raises at the next buffer handed
// over, or at Sync() or Close() at the latest.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_words.h"

namespace qv {

class BackgroundFlush;
class TextWriter;
class WriteBehind;

// How many bytes a writer hands to the file system between two flushes
// (8 MiB unless set; at least 1). Tests make it small so that short files
// are flushed too.
void SetFlushInterval(size_t bytes);
size_t FlushInterval();

class TextReader {
 public:
  // Opens `path` for reading; raises InOutError when it cannot or when it
  // is not a regular file (a symbolic link to one is followed).
  explicit TextReader(const std::string& path);
  // Reads through `fd`, a regular file open for reading at its start,
  // which stays the caller's: Close() and the destructor leave it open.
  // `path` names the file in messages.
  TextReader(int fd, const std::string& path);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Reads the next line into `line` without its line end. Returns false,
  // leaving `line` empty, once the file holds no more bytes.
  bool ReadLine(std::string& line);
  // The same without a copy: `line` shows the bytes in the reader's buffer
  // and stays valid until the next read or the close. A line already whole
  // in the buffer is handed out here; the rest takes NextLine.
  bool ReadLine(std::string_view& line) {
    if (fd_ >= 0 && pos_ < end_) {
      const char* const start = buffer_.data() + pos_;
      const char* const lf = FindLineEnd(start, buffer_.data() + end_);
      if (lf) {
        size_t length = lf - start;
        const bool crlf = length && start[length - 1] == '\r';
        line_start_ = pos_;
        line_bare_ = !crlf;
        mark_bare_ |= line_bare_;
        pos_ += length + 1;
        line = std::string_view(start, length - crlf);
        return true;
      }
    }
    return ReadLineSlow(line);
  }
  // True once the file holds no more bytes. It may refill the buffer, so
  // a view of the last line read does not outlive it; the line can still
  // be kept or marked.
  bool AtEnd();
  void Close();

  // ---- Copying lines unchanged ----------------------------------------

  // Keeps lines for `target` from now on (and has `target` take them
  // before its own writes). Null writes out what is kept and unpairs; so
  // does pairing `target` with another reader, for what this one kept.
  void CopyTo(TextWriter* target);
  // The line last read is copied unchanged. It must be the last line read:
  // a caller that read further lines marks where they begin.
  void KeepLine() {
    // Most often the line follows the stretch directly.
    if (target_ && HasKept() && keep_end_ == line_start_) {
      keep_end_ = pos_;
      keep_bare_ |= line_bare_;
      mark_ = kNone;
      return;
    }
    Mark();
    KeepMarked();
  }
  // Marks the start of the line last read; the reader then holds every
  // line from it on in its buffer until KeepMarked or Unmark.
  void Mark();
  // The lines from the mark to the last one read are copied unchanged.
  void KeepMarked();
  // The lines from the mark on are not copied.
  void Unmark() { mark_ = kNone; }
  // The next `count` bytes, from where reading stands, are copied as they
  // stand, without being looked at as lines: the caller knows them to be
  // whole lines, each ended by CR LF. Reading goes on after them. Raises
  // InOutError when the file ends sooner.
  void KeepBytes(uint64_t count);

  // The next `count` bytes, all in the view Peek gave, are taken as read
  // and not copied.
  void SkipBytes(size_t count);
  // The bytes from where reading stands to the end of the buffer, at
  // least `at_least` of them unless the file ends sooner; it fills the
  // buffer as needed, the kept lines going out first. Nothing is taken as
  // read (KeepBytes and SkipBytes do that), and the line last read can
  // still be kept, but a view of it from before may be gone. The view
  // stays valid until the next read. Returns whether the file may hold
  // more bytes after them.
  bool Peek(std::string_view& bytes, size_t at_least);

  // ---- Taking bytes out in stretches ------------------------------------

  // Copies to `to` the next `size` bytes from where reading stands, fewer
  // only when the file ends sooner, and takes them as read; the lines kept
  // so far go out first. What the buffer holds is moved, the rest read
  // straight into `to`. Returns how many bytes were taken.
  size_t TakeBytes(char* to, size_t size);
  // Gives back bytes taken and not used: reading goes on with `bytes`,
  // then with what followed the bytes taken. Only right after TakeBytes,
  // with nothing read since.
  void GiveBack(std::string_view bytes);

 private:
  friend class TextWriter;
  static constexpr size_t kNone = ~size_t{0};
  // The first LF in [p, end), or nullptr. Table lines are short, where a
  // call of memchr costs more than the search: the first words of the line
  // are compared eight bytes at a time, and only a longer line goes to
  // memchr.
  static const char* FindLineEnd(const char* p, const char* end) {
    for (int i = 0; i < 4 && end - p >= 8; ++i, p += 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      const uint64_t marks = BytesEqual(word, '\n');
      if (marks) return p + (__builtin_ctzll(marks) >> 3);
    }
    return static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
  }
  bool ReadLineSlow(std::string_view& line);
  bool Fill();
  // Finds the next line in the buffer, filling it as needed.
  bool NextLine(size_t& start, size_t& length);
  // Hands the kept stretch to the target (or drops it without one).
  void Drain();
  bool HasKept() const { return keep_end_ != keep_begin_; }

  // The reader's bytes, in memory of its own that grows with realloc: a
  // large block's pages are moved rather than copied, so a long line never
  // has two full copies of it at once, and the room not yet read into
  // costs nothing until a read fills it.
  class Buffer {
   public:
    Buffer() = default;
    ~Buffer() { std::free(data_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    char* data() const { return data_; }
    size_t size() const { return size_; }
    char operator[](size_t at) const { return data_[at]; }
    // Grows or shrinks to `size` bytes, keeping those that stay; the new
    // ones are not set. Raises std::bad_alloc when memory runs out.
    void resize(size_t size);

   private:
    char* data_ = nullptr;
    size_t size_ = 0;
  };

  std::string path_;
  int fd_ = -1;
  bool owned_ = true;  // the descriptor is closed with the reader
  Buffer buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t read_ = 0;  // bytes read from the file so far
  bool eof_ = false;
  // The line last read: where it starts, and whether it lacks a CR LF end.
  size_t line_start_ = 0;
  bool line_bare_ = false;
  // Lines from the mark on are held in the buffer; `mark_bare_` tells
  // whether one of them lacks a CR LF end.
  size_t mark_ = kNone;
  bool mark_bare_ = false;
  // The kept stretch [keep_begin_, keep_end_) of the buffer, and whether
  // one of its lines lacks a CR LF end.
  size_t keep_begin_ = 0;
  size_t keep_end_ = 0;
  bool keep_bare_ = false;
  TextWriter* target_ = nullptr;
};

class TextWriter {
 public:
  // Creates `path` anew, empty; raises InOutError when it cannot.
  explicit TextWriter(const std::string& path);
  // Writes through `fd`, a new empty file open for writing, which stays
  // the caller's: Close() writes everything out and leaves it open, and so
  // does the destructor. `path` names the file in messages.
  TextWriter(int fd, const std::string& path);
  // Closes without reporting; call Close() to learn whether all was written.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void WriteLine(std::string_view line);
  // Writes `bytes` as they stand, line ends included.
  void WriteRaw(std::string_view bytes);
  // The same for bytes the caller has built to be written and no longer
  // needs: a long stretch is handed to the thread writing behind as it is,
  // not copied. `bytes` is left empty, with room of its own that the
  // caller may fill again.
  void WriteOwned(std::string& bytes);
  // Writes out what is buffered and has the file system put the file's
  // bytes on disk (fsync); raises InOutError when it cannot.
  void Sync();
  // Flushes and closes; raises InOutError when any byte could not be written.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  friend class TextReader;
  // A paired reader's kept lines go out before anything else.
  void TakeKept() {
    if (source_ && source_->HasKept()) source_->Drain();
  }
  // Raises InOutError when the file is closed or a write has failed.
  void CheckWritable() const;
  void Append(std::string_view bytes);
  // `text` as lines (ended by LF, one CR before it dropped), each written
  // with CR LF.
  void AppendLines(std::string_view text);
  // Writes out the buffer: here, or handed to the thread writing behind.
  void Flush();
  // The same for a full buffer, which starts the thread writing behind.
  void FlushFull();
  // Hands the buffer to the thread writing behind, with the write-back and
  // flush that are due after it; raises when an earlier write failed.
  void HandOver();
  // Waits for the thread writing behind; raises, failing the writer, when
  // one of its writes failed.
  void FinishWrites();
  void Put(const char* data, size_t size);
  // Writes `bytes` straight from where they are, after everything handed
  // over or buffered before them: a long value is not copied into the
  // buffer, nor held there by the thread writing behind.
  void PutDirect(std::string_view bytes);
  // Lets go of the descriptor: closes it when it is the writer's own;
  // returns what close() returned, 0 for a borrowed one.
  int Release();
  std::string path_;
  int fd_ = -1;
  bool owned_ = true;  // the descriptor is closed with the writer
  std::string buffer_;
  size_t start_ = 0;    // where in the file the writer began
  size_t written_ = 0;  // bytes handed to the file system so far
  size_t kicked_ = 0;   // of which write-back has been asked for
  // A write, sync or close failed: nothing written since counts, and
  // Close() raises.
  bool failed_ = false;
  TextReader* source_ = nullptr;
  // Flushes the file while it is written, from the first flush interval on.
  std::unique_ptr<BackgroundFlush> flush_;
  // Writes the buffers of a long file, from the first full one on.
  std::unique_ptr<WriteBehind> behind_;
  // Waits for the background flushes; raises, failing the writer, when one
  // of them failed. When `syncing`, the fsync that follows makes a flush
  // asked for and not yet begun.
  void FinishFlushes(bool syncing = false);
};

}  // namespace qv
