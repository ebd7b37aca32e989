// Error types raised inside the engine. Every failure the engine does not
// report through the log travels as one of these, so callers can tell a
// bad index from a bad number or a failed file operation.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// Base of all engine errors.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list was read, changed or shortened outside 0 .. count - 1.
class ListIndexError : public EngineError {
 public:
  using EngineError::EngineError;
};

// A text could not be read as the number it should hold.
class ConvertError : public EngineError {
 public:
  using EngineError::EngineError;
};

// A file or folder could not be opened, read, written or closed.
class InOutError : public EngineError {
 public:
  using EngineError::EngineError;
};

// A dataset operation was asked for something it cannot give.
class DatabaseError : public EngineError {
 public:
  using EngineError::EngineError;
};

}  // namespace qv
