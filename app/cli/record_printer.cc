/*
 * Chooses the printer for an output format and gives printers their default ways of taking views
 * and kinds. These defaults all end in Record: views are copied into strings, and null cells get
 * the null text before the record is passed on.
 */
#include "app/cli/record_printer.h"

namespace qv::app {

void RecordPrinter::RecordViews(const std::vector<std::string_view>& values) {
  Record(std::vector<std::string>(values.begin(), values.end()));
}

void RecordPrinter::RecordTyped(const std::vector<std::string>& values,
                                const std::vector<CellKind>& kinds) {
  bool nulls = false;
  for (const CellKind kind : kinds) nulls |= kind == CellKind::kNull;
  // A record without nulls is passed on without a copy.
  if (!nulls) {
    Record(values);
    return;
  }
  // Kept in a member so that its storage can serve the next record. With null text "NULL", the
  // values "7" and "" of kinds kInteger and kNull become "7" and "NULL"; cells beyond the end of
  // kinds stay as given.
  with_nulls_ = values;
  for (size_t i = 0; i < kinds.size() && i < with_nulls_.size(); ++i)
    if (kinds[i] == CellKind::kNull) with_nulls_[i] = null_text_;
  Record(with_nulls_);
}

void RecordPrinter::RecordViewsTyped(const std::vector<std::string_view>& values,
                                     const std::vector<CellKind>& kinds) {
  RecordTyped(std::vector<std::string>(values.begin(), values.end()), kinds);
}

namespace {

std::unique_ptr<RecordPrinter> MakeFormatPrinter(OutputFormat format, std::ostream& out,
                                                 bool utf8,
                                                 const PrintSettings& settings) {
  switch (format) {
    case OutputFormat::kCsv:
      return MakeCsvPrinter(out, utf8, settings.headers);
    case OutputFormat::kJson:
      return MakeJsonPrinter(out);
    case OutputFormat::kList:
      return MakeListPrinter(out, utf8, settings);
    case OutputFormat::kTabs: {
      // Changes a copy, so the headers setting carries over while the caller's own separators are
      // left alone.
      PrintSettings tabs = settings;
      tabs.separator = "\t";
      tabs.row_separator = "\n";
      return MakeListPrinter(out, utf8, tabs);
    }
    case OutputFormat::kLine:
      return MakeLinePrinter(out, utf8);
    case OutputFormat::kMarkdown:
      return MakeMarkdownPrinter(out, utf8);
    case OutputFormat::kBox:
      return MakeBoxPrinter(out, settings.widths);
    case OutputFormat::kTable:
      break;
  }
  // The table format leaves the switch to end here, so there is a printer on every path.
  return MakeTablePrinter(out, utf8, settings.widths);
}

}  // namespace

std::unique_ptr<RecordPrinter> MakeRecordPrinter(OutputFormat format, std::ostream& out,
                                                 bool utf8,
                                                 const PrintSettings& settings) {
  std::unique_ptr<RecordPrinter> printer = MakeFormatPrinter(format, out, utf8, settings);
  printer->SetNullText(settings.null_text);
  return printer;
}

}  // namespace qv::app
