// The records of a table file as the merge and the difference of two
// versions of a table see them: the header's fields, types and lastid,
// and every record's values, read through the engine's own reader, so a
// value is exactly what SELECT would show and lines a reader passes over
// (conflict markers among them) are passed over here too.
//
// Records are matched by identity: in a table whose first field is
// auto-increment by the id in that field, in any other table by the whole
// record. A record's key is its id, or all its values, with the number of
// earlier records of the same file with that id or those values, so that
// a file holding one id twice (a hand edit, a conflict left in) still
// matches each record once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog.h"

namespace qv {

using RecordValues = std::vector<std::string>;

// What the header line says, and whether there was one.
struct TableShape {
  bool has_header = false;
  std::vector<std::string> names;
  std::vector<std::string> types;
  std::optional<int32_t> last_id;
  // Whether the first field is auto-increment, as INSERT tells it.
  bool Keyed() const;
  // The same field names and types, byte for byte.
  bool SameFields(const TableShape& other) const {
    return names == other.names && types == other.types;
  }
};

// Streams the records of one table file.
class RecordReader {
 public:
  // Opens `path`. An empty file, and "/dev/null", read as a table with no
  // header and no records (what version control hands over for a side
  // that has no such file). Raises InOutError when the file cannot be read
  // or holds bytes but no header line, ConvertError for a lastid that is
  // not a whole number.
  explicit RecordReader(const std::string& path);

  const TableShape& Shape() const { return shape_; }
  // The next record's values (one per field); false at the end.
  bool Next(RecordValues& values);
  // The same without a copy: the values and the block's bytes as TableScan
  // gives them (Raw() empty for a block not in the written layout), valid
  // until the next call.
  bool Next();
  const std::vector<std::string_view>& Views() const { return scan_->Values(); }
  // The values of the record last read, copied into `values`.
  void CopyValues(RecordValues& values) const;
  std::string_view Raw() const { return scan_->Raw(); }
  bool HoldsMarkers() const { return scan_ && scan_->HoldsMarkers(); }
  // The bytes after the last record read and their taking as read, as
  // TableScan has them.
  std::string_view Ahead(size_t at_least) {
    return scan_ ? scan_->Ahead(at_least) : std::string_view();
  }
  void Pass(size_t count) { scan_->Pass(count); }

 private:
  std::optional<TableScan> scan_;
  TableShape shape_;
};

// The id of a keyed record as a number, when it is written as the engine
// writes ids: an optional "-" and decimal digits without a leading zero.
// Inline: the streaming merge asks it of every record of three files.
inline std::optional<int64_t> RecordId(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t from = negative ? 1 : 0;
  const size_t digits = text.size() - from;
  if (digits == 0 || digits > 18 || (text[from] == '0' && digits > 1))
    return std::nullopt;
  int64_t value = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  if (negative && value == 0) return std::nullopt;  // "-0" is not how an id is written
  return negative ? -value : value;
}

}  // namespace qv
