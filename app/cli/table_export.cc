#include "app/cli/table_export.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fstream>
#include <streambuf>
#include <type_traits>
#include <vector>

#include "app/cli/dataset_walker.h"
#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"
#include "app/common/csv_writer.h"
#include "engine/catalog.h"
#include "engine/export_target.h"
#include "platform/cancel.h"
#include "platform/errors.h"

namespace qv::app {
namespace {

// The widths the table format needs: the longest name or value per field.
// The values are only measured where they lie, never copied.
std::vector<size_t> MeasureColumns(const std::string& path) {
  TableScan scan(path);
  std::vector<size_t> widths(static_cast<size_t>(scan.FieldNames().Count()), 1);
  for (size_t i = 0; i < widths.size(); ++i)
    widths[i] = std::max(widths[i], scan.FieldNames().Get(static_cast<int>(i)).size());
  while (scan.Next()) {
    const std::vector<std::string_view>& values = scan.Values();
    for (size_t i = 0; i < widths.size() && i < values.size(); ++i)
      widths[i] = std::max(widths[i], values[i].size());
  }
  return widths;
}

constexpr std::streamoff kChunk = 1 << 20;

// CSV, the format made for other tools, is written straight into a chunk
// of bytes with the CSV writer's rules, a field at a time, with no copy of
// the record. Returns the number of records.
int64_t ExportCsv(const std::string& path, bool utf8, bool headers, std::ostream& out) {
  TableScan scan(path);
  std::string chunk, converted;
  chunk.reserve(size_t(kChunk) + (size_t{1} << 16));
  auto pass = [&] {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.clear();
  };
  // A record longer than the scan's view may hold a value longer than a
  // chunk; only such a record's values are measured for it.
  auto row = [&](const auto& cells, auto long_record) {
    if (cells.size() == 1 && cells[0].empty()) {
      chunk += "\"\"\n";
      return;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) chunk += ',';
      const std::string_view cell = cells[i];
      if (utf8 && !IsAscii(cell)) {
        converted.clear();
        AppendLatin1AsUtf8(converted, cell);
        AppendCsvField(chunk, converted);
      } else if (decltype(long_record)::value && cell.size() >= size_t(kChunk)) {
        // A value longer than a chunk goes out from where it lies, after
        // the chunk so far.
        pass();
        WriteCsvField(out, cell);
      } else {
        AppendCsvField(chunk, cell);
      }
    }
    chunk += '\n';
  };
  if (headers && scan.FieldNames().Count() > 0)
    row(scan.FieldNameTexts(), std::true_type());
  int64_t records = 0;
  while (scan.Next() && out) {
    if (scan.Long())
      row(scan.Values(), std::true_type());
    else
      row(scan.Values(), std::false_type());
    ++records;
    if (chunk.size() >= size_t(kChunk)) pass();
  }
  pass();
  return records;
}

// The chunk in memory the table and JSON printers write into: a stream
// whose bytes go straight onto the end of one string, without the
// position keeping of a string stream. A write longer than a chunk goes
// on to `out` as it stands, after the chunk so far, instead of a copy.
class ChunkBuffer : public std::streambuf {
 public:
  explicit ChunkBuffer(std::ostream& out) : out_(out) {
    bytes_.reserve(size_t(kChunk) + (size_t{1} << 16));
  }
  size_t Size() const { return bytes_.size(); }
  // Writes the chunk on `out` and empties it.
  void Pass(std::ostream& out) {
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    bytes_.clear();
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n >= kChunk) {
      Pass(out_);
      out_.write(s, n);
      return out_ ? n : 0;
    }
    bytes_.append(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      bytes_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }

 private:
  std::ostream& out_;
  std::string bytes_;
};

// What every export ends with: the stats line when asked, and the exit
// status.
int Finish(Session& session, int64_t records, std::chrono::steady_clock::time_point start,
           std::ostream& out) {
  using Clock = std::chrono::steady_clock;
  std::ostream& err = session.Err();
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

int NoTable(Session& session, const std::string& name) {
  session.Err() << kProgram << "no table " << session.text.Out(name) << " in "
                << session.database << '\n';
  return kExitRunError;
}

// The export of table `name`, whose file `file` has been found.
int ExportFound(Session& session, const std::string& name, const std::string& file,
                std::ostream& out) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  std::ostream& err = session.Err();
  ClearCancel();
  const std::string path = session.database + file;
  int64_t records = 0;
  try {
    if (session.format == OutputFormat::kCsv) {
      records = ExportCsv(path, session.text.utf8, session.print.headers, out);
      return Finish(session, records, start, out);
    }
    // The printer writes into a chunk in memory that goes out whole: a
    // stream shared with C's standard output costs a call per character.
    ChunkBuffer buffer(out);
    std::ostream chunk(&buffer);
    std::unique_ptr<RecordPrinter> printer;
    if (session.format == OutputFormat::kTable)
      printer = MakeStreamingTablePrinter(chunk, session.text.utf8, MeasureColumns(path),
                                          session.print.widths);
    else
      printer = session.MakePrinter(chunk);
    TableScan scan(path);
    printer->Begin(scan.FieldNameTexts());
    // json writes the numbers of integer and float fields as numbers.
    std::vector<CellKind> column_kinds, kinds;
    if (session.format == OutputFormat::kJson) {
      column_kinds = ColumnKinds(scan.FieldTypeTexts());
      column_kinds.resize(size_t(scan.FieldNames().Count()), CellKind::kText);
    }
    while (scan.Next() && out) {
      if (column_kinds.empty()) {
        printer->RecordViews(scan.Values());
      } else {
        const std::vector<std::string_view>& values = scan.Values();
        kinds.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
          kinds[i] = KindOfValue(
              i < column_kinds.size() ? column_kinds[i] : CellKind::kText, values[i]);
        printer->RecordViewsTyped(values, kinds);
      }
      ++records;
      if (buffer.Size() >= size_t(kChunk)) buffer.Pass(out);
    }
    printer->End();
    buffer.Pass(out);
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
  return Finish(session, records, start, out);
}

}  // namespace

int ExportTable(Session& session, const std::string& name, std::ostream& out) {
  const std::string file = FindTable(session.database, name);
  if (file.empty()) return NoTable(session, name);
  return ExportFound(session, name, file, out);
}

int ExportTableToFile(Session& session, const std::string& name,
                      const std::string& file) {
  std::ostream& err = session.Err();
  const std::string table_file = FindTable(session.database, name);
  if (table_file.empty()) return NoTable(session, name);
  const std::string fault = ExportTargetFault(session.database, file);
  if (!fault.empty()) {
    err << kProgram << "cannot export " << session.text.Out(name) << " into " << file
        << ": " << session.text.Out(fault) << '\n';
    return kExitRunError;
  }
  std::ofstream target(file, std::ios::binary | std::ios::trunc);
  if (!target) {
    err << kProgram << "cannot write " << file << ": " << std::strerror(errno) << '\n';
    return kExitRunError;
  }
  const int status = ExportFound(session, name, table_file, target);
  target.close();
  if (!target) {
    err << kProgram << "cannot write " << file << '\n';
    return kExitRunError;
  }
  return status;
}

int ExportTableToStandardOutput(Session& session, const std::string& name,
                                std::ostream& out) {
  const std::string fault = ExportDescriptorFault(session.database, STDOUT_FILENO);
  if (!fault.empty()) {
    session.Err() << kProgram << "cannot export " << session.text.Out(name)
                  << ": standard output is " << session.text.Out(fault) << '\n';
    return kExitRunError;
  }
  return ExportTable(session, name, out);
}

int ExportTableFile(Session& session, const std::string& file, std::ostream& out) {
  return ExportFound(session, file, file, out);
}

}  // namespace qv::app
