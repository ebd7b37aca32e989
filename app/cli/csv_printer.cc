// CSV as RFC 4180 describes it, with LF instead of CR LF line ends, which
// is what Linux tools that read CSV expect.
#include <string_view>

#include "app/cli/record_printer.h"

namespace qv::app {
namespace {

class CsvPrinter : public RecordPrinter {
 public:
  explicit CsvPrinter(std::ostream& out) : out_(out) {}

  void Begin(const std::vector<std::string>& names) override {
    if (!names.empty()) PrintRow(names);
  }
  void Record(const std::vector<std::string>& values) override { PrintRow(values); }
  void End() override {}

 private:
  void PrintRow(const std::vector<std::string>& cells) {
    // A row of one empty field would be an empty line, which readers take
    // for no row at all; quoting keeps it a row.
    if (cells.size() == 1 && cells[0].empty()) {
      out_ << "\"\"\n";
      return;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out_ << ',';
      PrintField(cells[i]);
    }
    out_ << '\n';
  }

  void PrintField(std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
      out_ << field;
      return;
    }
    out_ << '"';
    for (char c : field) {
      if (c == '"') out_ << '"';
      out_ << c;
    }
    out_ << '"';
  }

  std::ostream& out_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out) {
  return std::make_unique<CsvPrinter>(out);
}

}  // namespace qv::app
