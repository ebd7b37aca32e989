// Reading the files a run is given besides its tables: a CSV file to
// import and a script file. Only a regular file is read, as only a regular
// file is a table: the file is opened without waiting, so that a FIFO no
// program writes cannot hold the open (which Ctrl+C does not stop), and a
// pipe, a device or a socket is refused before anything is read from it.
// Reading looks between pieces whether the run was asked to stop, and
// stops at a size limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv::app {

// Why an input file was not read, in a few words without its name.
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& why, bool past_limit)
      : std::runtime_error(why), too_long(past_limit) {}
  // The file holds more than the limit allows.
  bool too_long;
};

// A size limit as a message words it: "64 MiB".
std::string MiBText(size_t bytes);

// A regular file read a piece at a time, from its start and again from
// its start, for input too big to hold whole. Each reading from the start
// keeps a digest of the bytes it met, so that a reading that got to the
// end can tell whether it met the very bytes the one before it met.
class InputFile {
 public:
  // Opens `path`. Raises InputError when it cannot be opened or is not a
  // regular file.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Its size when it was opened.
  size_t Size() const { return size_; }
  // Reads up to `n` bytes into `into`, 0 at the end. Raises InputError
  // when the read fails; CancelledError when the run is asked to stop.
  size_t Read(char* into, size_t n);
  // Reads from the start again. Raises InputError when it cannot, or when
  // the file has been written since it was opened.
  void Rewind();
  // True once this reading has got to the end (a Read gave 0) after
  // meeting the very bytes the reading before it met, which also got to
  // the end; false before, and for the first reading.
  bool SameAsBefore() const;
  // Whether this is a reading from the start again after one that got to
  // the end: one SameAsBefore can hold to.
  bool HeldToBefore() const { return rewound_ && before_.ended; }

 private:
  // Adds `n` bytes just read to this reading's digest.
  void Digest(const char* bytes, size_t n);

  int fd_ = -1;
  size_t size_ = 0;
  int64_t modified_ns_ = 0;
  // This reading: the bytes met, their digest (of whole words), the bytes
  // of a word not yet whole, whether it got to the end.
  struct Reading {
    uint64_t bytes = 0;
    uint64_t digest = 0;
    uint64_t partial = 0;
    bool ended = false;
    bool operator==(const Reading&) const = default;
  };
  Reading now_;
  Reading before_;  // the reading before this one, as it ended
  bool rewound_ = false;
};

// The whole of regular file `path`. Raises InputError when it cannot be
// opened or read, is not a regular file, or holds more than `limit`
// bytes; CancelledError when the run is asked to stop.
std::string ReadRegularFile(const std::string& path, size_t limit);

}  // namespace qv::app
