#include "app/cli/record_printer.h"

namespace qv::app {

void RecordPrinter::RecordViews(const std::vector<std::string_view>& values) {
  Record(std::vector<std::string>(values.begin(), values.end()));
}

void RecordPrinter::RecordTyped(const std::vector<std::string>& values,
                                const std::vector<CellKind>& /*kinds*/) {
  Record(values);
}

std::unique_ptr<RecordPrinter> MakeRecordPrinter(OutputFormat format, std::ostream& out,
                                                 bool utf8) {
  switch (format) {
    case OutputFormat::kCsv:
      return MakeCsvPrinter(out, utf8);
    case OutputFormat::kJson:
      return MakeJsonPrinter(out);
    case OutputFormat::kTable:
      break;
  }
  return MakeTablePrinter(out, utf8);
}

}  // namespace qv::app
