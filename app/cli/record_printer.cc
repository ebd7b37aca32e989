#include "app/cli/record_printer.h"

namespace qv::app {

std::unique_ptr<RecordPrinter> MakeRecordPrinter(OutputFormat format, std::ostream& out) {
  switch (format) {
    case OutputFormat::kCsv:
      return MakeCsvPrinter(out);
    case OutputFormat::kJson:
      return MakeJsonPrinter(out);
    case OutputFormat::kTable:
      break;
  }
  return MakeTablePrinter(out);
}

}  // namespace qv::app
