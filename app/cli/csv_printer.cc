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

class CsvPrinter : public RecordPrinter {
 public:
  CsvPrinter(std::ostream& out, bool utf8) : out_(out), utf8_(utf8) {}

  void Begin(const std::vector<std::string>& names) override {
    if (!names.empty()) Write(names);
  }
  void Record(const std::vector<std::string>& values) override { Write(values); }
  void End() override {}

 private:
  // Each row goes out with one write.
  void Write(const std::vector<std::string>& cells) {
    row_.clear();
    if (!utf8_ || AllAscii(cells)) {
      AppendCsvRow(row_, cells);
    } else {
      converted_.resize(cells.size());
      for (size_t i = 0; i < cells.size(); ++i) {
        converted_[i].clear();
        AppendLatin1AsUtf8(converted_[i], cells[i]);
      }
      AppendCsvRow(row_, converted_);
    }
    out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
  }

  std::ostream& out_;
  const bool utf8_;
  std::vector<std::string> converted_;
  std::string row_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out, bool utf8) {
  return std::make_unique<CsvPrinter>(out, utf8);
}

}  // namespace qv::app
