// The csv format: the rows go out through the CSV writer the window's
// export uses too, so both write the same bytes for the same records.
#include "app/cli/record_printer.h"
#include "app/common/csv_writer.h"

namespace qv::app {
namespace {

class CsvPrinter : public RecordPrinter {
 public:
  explicit CsvPrinter(std::ostream& out) : out_(out) {}

  void Begin(const std::vector<std::string>& names) override {
    if (!names.empty()) WriteCsvRow(out_, names);
  }
  void Record(const std::vector<std::string>& values) override {
    WriteCsvRow(out_, values);
  }
  void End() override {}

 private:
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out) {
  return std::make_unique<CsvPrinter>(out);
}

}  // namespace qv::app
