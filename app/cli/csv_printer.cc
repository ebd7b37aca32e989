// The csv format: the rows go out through the CSV writer the window's
// export uses too, so both write the same bytes for the same records. For
// a UTF-8 terminal the values are converted first.
#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"
#include "app/common/csv_writer.h"

namespace qv::app {
namespace {

class CsvPrinter : public RecordPrinter {
 public:
  CsvPrinter(std::ostream& out, bool utf8) : out_(out), utf8_(utf8) {}

  void Begin(const std::vector<std::string>& names) override {
    if (!names.empty()) Write(names);
  }
  void Record(const std::vector<std::string>& values) override { Write(values); }
  void End() override {}

 private:
  void Write(const std::vector<std::string>& cells) {
    if (!utf8_) {
      WriteCsvRow(out_, cells);
      return;
    }
    converted_.resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      converted_[i].clear();
      AppendLatin1AsUtf8(converted_[i], cells[i]);
    }
    WriteCsvRow(out_, converted_);
  }

  std::ostream& out_;
  const bool utf8_;
  std::vector<std::string> converted_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out, bool utf8) {
  return std::make_unique<CsvPrinter>(out, utf8);
}

}  // namespace qv::app
