// A sandbox for fuzz targets that run scripts: a private parent folder
// holding the database folder, a log folder and neighbours that a script
// must never reach (a table file beside the database folder and a folder
// of its own with a table file), so that anything written outside the
// database folder shows up as a change in the parent.
//
//   <temp>/qvfuzz-XXXXXX/
//     db/          the database folder, put back to the seeded tables
//     log/         where the dataset writes its log file
//     people.xml   a table file beside the database folder
//     other/       a folder beside it, with its own people.xml
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qv::fuzz {

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& Root() const { return root_; }  // each ends in "/"
  const std::string& Db() const { return db_; }
  const std::string& LogFolder() const { return log_; }

  // Empties the database folder and writes the seeded tables again: a
  // well-formed table, one with float and datetime fields, one whose last
  // field has no type name, a malformed one, an empty file, a folder
  // named like a table file and a folder whose name begins with a double
  // quote, and long.xml, whose two long values make the reader cross its
  // buffer's end in the middle of a line and grow the buffer for a line
  // longer than it. With `with_extra` the bytes `extra` become one
  // more table file, fuzz.xml.
  void ResetDb(std::string_view extra, bool with_extra) const;

  // Every entry under the parent except the database folder's contents:
  // relative path -> kind and bytes. Taken before a run and compared after.
  using Snapshot = std::map<std::string, std::string>;
  Snapshot TakeSnapshot() const;
  // Aborts with the first difference, naming `who`.
  static void ExpectSame(const Snapshot& before, const Snapshot& after, const char* who);

 private:
  std::string root_;
  std::string db_;
  std::string log_;
};

// The long values of long.xml. No script can write a value as long (an
// input is far shorter), so any value of one of these lengths was read
// from long.xml and must be whole: false when it has such a length and
// other bytes.
bool LongValueIntact(std::string_view value);

// Writes `bytes` to `path`; aborts when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace qv::fuzz
