#include "app/cli/table_export.h"

#include <chrono>
#include <exception>
#include <vector>

#include "app/cli/record_printer.h"
#include "app/cli/table_scan.h"
#include "platform/cancel.h"
#include "platform/errors.h"

namespace qv::app {
namespace {

std::vector<std::string> Strings(const StringList& list) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

// The widths the table format needs: the longest name or value per field.
std::vector<size_t> MeasureColumns(const std::string& path) {
  TableScan scan(path);
  std::vector<size_t> widths(static_cast<size_t>(scan.FieldNames().Count()), 1);
  for (size_t i = 0; i < widths.size(); ++i)
    widths[i] = std::max(widths[i], scan.FieldNames().Get(static_cast<int>(i)).size());
  while (scan.Next())
    for (size_t i = 0; i < widths.size(); ++i)
      widths[i] = std::max(widths[i], scan.Values().Get(static_cast<int>(i)).size());
  return widths;
}

}  // namespace

int ExportTable(Session& session, const std::string& name, std::ostream& out) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::ostream& err = session.Err();
  ClearCancel();
  const std::string file = FindTable(session.database, name);
  if (file.empty()) {
    err << kProgram << "no table " << session.text.Out(name) << " in " << session.database
        << '\n';
    return kExitRunError;
  }
  const std::string path = session.database + file;
  int64_t records = 0;
  try {
    std::unique_ptr<RecordPrinter> printer;
    if (session.format == OutputFormat::kTable)
      printer = MakeStreamingTablePrinter(out, session.text.utf8, MeasureColumns(path));
    else
      printer = MakeRecordPrinter(session.format, out, session.text.utf8);
    TableScan scan(path);
    std::vector<std::string> values = Strings(scan.FieldNames());
    printer->Begin(values);
    while (scan.Next() && out) {
      for (size_t i = 0; i < values.size(); ++i)
        values[i] = scan.Values().Get(static_cast<int>(i));
      printer->Record(values);
      ++records;
    }
    printer->End();
  } catch (const CancelledError&) {
    out.flush();
    ClearCancel();
    err << kProgram << "export interrupted\n";
    return kExitInterrupted;
  } catch (const std::exception& e) {
    out.flush();
    err << kProgram << "cannot export " << session.text.Out(name) << ": "
        << session.text.Out(e.what()) << '\n';
    return kExitRunError;
  }
  out.flush();
  if (session.stats) {
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
            .count();
    err << Session::StatsLine(records, {}, ms) << '\n';
  }
  if (!out) {
    err << kProgram << "cannot write the records\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace qv::app
