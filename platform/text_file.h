// Line-by-line text files. Lines are written as their bytes followed by
// CR LF; a reader ends a line at LF and drops one CR right before it.
// Every open, read, write or close failure raises InOutError, and a writer
// counts as written only once Close() has succeeded. Both work on a large
// buffer of their own, so a line costs no system call and, once the line
// string has grown to the longest line, no allocation.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TextReader {
 public:
  // Opens `path` for reading; raises InOutError when it cannot.
  explicit TextReader(const std::string& path);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Reads the next line into `line` without its line end. Returns false,
  // leaving `line` empty, once the file holds no more bytes.
  bool ReadLine(std::string& line);
  // The same without a copy: `line` shows the bytes in the reader's buffer
  // and stays valid until the next read or the close.
  bool ReadLine(std::string_view& line);
  bool AtEnd();
  void Close();

 private:
  bool Fill();
  // Finds the next line in the buffer, filling it as needed.
  bool NextLine(size_t& start, size_t& length);
  std::string path_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
};

class TextWriter {
 public:
  // Creates `path` anew, empty; raises InOutError when it cannot.
  explicit TextWriter(const std::string& path);
  // Closes without reporting; call Close() to learn whether all was written.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void WriteLine(std::string_view line);
  // Writes out what is buffered and has the file system put the file's
  // bytes on disk (fsync); raises InOutError when it cannot.
  void Sync();
  // Flushes and closes; raises InOutError when any byte could not be written.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void Flush();
  std::string path_;
  int fd_ = -1;
  std::string buffer_;
  size_t written_ = 0;  // bytes handed to the file system so far
  size_t kicked_ = 0;   // of which write-back has been asked for
};

}  // namespace qv
