// Reading the files a run is given besides its tables: a CSV file to
// import and a script file. Only a regular file is read, as only a regular
// file is a table: the file is opened without waiting, so that a FIFO no
// program writes cannot hold the open (which Ctrl+C does not stop), and a
// pipe, a device or a socket is refused before anything is read from it.
// Reading looks between pieces whether the run was asked to stop, and
// stops at a size limit.
#pragma once

#include <cstddef>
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

// The whole of regular file `path`. Raises InputError when it cannot be
// opened or read, is not a regular file, or holds more than `limit`
// bytes; CancelledError when the run is asked to stop.
std::string ReadRegularFile(const std::string& path, size_t limit);

}  // namespace qv::app
