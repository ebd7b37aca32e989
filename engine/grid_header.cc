// TStrGrid's header fields read from a header line. The grid lends its
// field lists and NextId to the TableHeader the codec reads into, so the
// line appends to them as it would to the header's own lists, and takes
// them back whether or not the read succeeds.
#include <string>

#include "engine/str_grid.h"
#include "engine/table_codec.h"

namespace qv {

namespace {

// Lends the grid's header fields to `header` for as long as it lives.
class HeaderLoan {
 public:
  explicit HeaderLoan(TStrGrid& grid) : grid_(grid) {
    header.names.Swap(grid_.FieldNames);
    header.upper_names.Swap(grid_.UpperFieldNames);
    header.types.Swap(grid_.FieldTypes);
    header.next_id = grid_.NextId;
    header.field_count = kNotRead;
  }
  ~HeaderLoan() {
    grid_.FieldNames.Swap(header.names);
    grid_.UpperFieldNames.Swap(header.upper_names);
    grid_.FieldTypes.Swap(header.types);
    grid_.NextId = header.next_id;
    // The header row counts as the grid's first row once the names are read.
    if (header.field_count != kNotRead) {
      grid_.ColCount = header.field_count;
      grid_.RowCount = 1;
    }
  }
  HeaderLoan(const HeaderLoan&) = delete;
  HeaderLoan& operator=(const HeaderLoan&) = delete;

  TableHeader header;

 private:
  // A field count no read leaves: the line was refused before its names.
  static constexpr int32_t kNotRead = -1;
  TStrGrid& grid_;
};

}  // namespace

bool TStrGrid::ParseHeaderLine(const std::string& line) {
  HeaderLoan loan(*this);
  return qv::ParseHeaderLine(line, loan.header, TableFile);
}

}  // namespace qv
