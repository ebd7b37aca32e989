// The csv format: the rows go out through the CSV writer the window's
// export uses too, so both write the same bytes for the same records. For
// a UTF-8 terminal the values are converted first.
#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"
#include "app/common/csv_writer.h"

namespace qv::app {
namespace {

// ASCII is the same in Latin-1 and UTF-8: such rows need no conversion.
bool AllAscii(const std::vector<std::string>& cells) {
  for (const std::string& cell : cells)
    if (!IsAscii(cell)) return false;
  return true;
}

// A value at least this long is written on its own, not copied into the row.
constexpr size_t kLongCell = size_t{1} << 20;

class CsvPrinter : public RecordPrinter {
 public:
  CsvPrinter(std::ostream& out, bool utf8, bool headers)
      : out_(out), utf8_(utf8), headers_(headers) {}

  void Begin(const std::vector<std::string>& names) override {
    if (headers_ && !names.empty()) Write(names);
  }
  void Record(const std::vector<std::string>& values) override { Write(values); }
  void End() override {}

 private:
  // Each row goes out with one write, unless it holds a long value.
  void Write(const std::vector<std::string>& cells) {
    const std::vector<std::string>* row = &cells;
    if (utf8_ && !AllAscii(cells)) {
      converted_.resize(cells.size());
      for (size_t i = 0; i < cells.size(); ++i) {
        converted_[i].clear();
        AppendLatin1AsUtf8(converted_[i], cells[i]);
      }
      row = &converted_;
    }
    row_.clear();
    if (!HasLong(*row)) {
      AppendCsvRow(row_, *row);
      Pass();
      return;
    }
    // A long value goes out from where it lies, between the rest of the
    // row before and after it, instead of a copy of it in the row.
    for (size_t i = 0; i < row->size(); ++i) {
      if (i > 0) row_ += ',';
      const std::string& cell = (*row)[i];
      if (cell.size() >= kLongCell) {
        Pass();
        WriteCsvField(out_, cell);
      } else {
        AppendCsvField(row_, cell);
      }
    }
    row_ += '\n';
    Pass();
  }

  static bool HasLong(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells)
      if (cell.size() >= kLongCell) return true;
    return false;
  }

  void Pass() {
    out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
    row_.clear();
  }

  std::ostream& out_;
  const bool utf8_;
  const bool headers_;
  std::vector<std::string> converted_;
  std::string row_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out, bool utf8,
                                              bool headers) {
  return std::make_unique<CsvPrinter>(out, utf8, headers);
}

}  // namespace qv::app
