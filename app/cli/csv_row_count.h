// Counting the rows of a CSV text without cutting them into fields, for an
// import that must know how many records it adds before it writes the
// first (the table's header holds the last id given). Only a text without
// a double quote is counted: there every CR LF, lone CR and lone LF ends a
// row, as the import's reader cuts them, and a last row may lack its line
// end. A quote may hide line ends inside a value, so a text holding one
// is not counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv::app {

class CsvRowCount {
 public:
  // The next bytes of the text, in order; the text may be cut anywhere.
  void Add(const char* bytes, size_t n);
  // The rows of the text so far, the first (of field names) among them;
  // none when it holds a double quote.
  std::optional<int64_t> Rows() const;

 private:
  int64_t ends_ = 0;       // row ends seen: LF, and CR not followed by LF
  bool after_cr_ = false;  // the last byte was a CR
  bool open_ = false;      // bytes after the last row end
  bool quoted_ = false;
};

}  // namespace qv::app
