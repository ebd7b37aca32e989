// Printers of a run's records on standard output, one per --format. A
// printer is told the field names once (Begin), then given each record's
// values in field order (Record), then finished (End); it knows nothing of
// datasets, so it can be fed from anything that has names and rows.
// Values are 8-bit text. With `utf8` every byte above 127 is printed as
// the UTF-8 of its Latin-1 letter; without, the table and CSV formats print
// bytes as they are. JSON needs UTF-8 and converts either way.
//
// A result with no fields at all (an empty script, or a run that left no
// cells) prints nothing in the table and csv formats and "[]" in json.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/run_options.h"

namespace qv::app {

// What a value is, for the printers that can tell (json writes numbers as
// numbers and null as null). The dialect has only text; full-SQL reads and
// the typed json of integer and float fields give the other kinds.
enum class CellKind { kText, kInteger, kReal, kNull };

class RecordPrinter {
 public:
  virtual ~RecordPrinter() = default;
  virtual void Begin(const std::vector<std::string>& names) = 0;
  // `values` has one entry per name given to Begin.
  virtual void Record(const std::vector<std::string>& values) = 0;
  // The same for values seen where they lie (an export reads them in the
  // table file's buffer); printers that need no copy of them override it.
  virtual void RecordViews(const std::vector<std::string_view>& values);
  // The same with each value's kind (one per value; a null value is given
  // as empty text). Printers that cannot show kinds print the values.
  virtual void RecordTyped(const std::vector<std::string>& values,
                           const std::vector<CellKind>& kinds);
  virtual void End() = 0;

  // Whether the printer lays its lines out from every value before the
  // first line (the table format's column widths). Such a printer keeps
  // the records it is given until End, unless it is shown them first:
  // Measure once for each record, in order, after Begin and before the
  // first Record or RecordViews of those same records, which it then
  // prints as they come.
  virtual bool MeasuresFirst() const { return false; }
  virtual void Measure(const std::vector<std::string_view>& /*values*/) {}
};

// An aligned table: a header line of the names, a rule of dashes, one line
// per record, each column padded to its widest cell (widths count 8-bit
// characters; the last column is not padded), and a last line "(N rows)".
// It measures first (MeasuresFirst).
std::unique_ptr<RecordPrinter> MakeTablePrinter(std::ostream& out, bool utf8 = false);
// The same, printing each line as it comes, for columns known to be
// `widths` wide (one per name, each at least 1; wider names widen them).
std::unique_ptr<RecordPrinter> MakeStreamingTablePrinter(std::ostream& out, bool utf8,
                                                         std::vector<size_t> widths);

// CSV with LF line ends: the names as the first row, then one row per
// record. A field is quoted only when it holds a comma, a double quote, CR
// or LF, with its double quotes doubled.
std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out, bool utf8 = false);

// One JSON array with one object per record, the names as keys in field
// order and the values as strings; given with kinds (RecordTyped), null is
// null and an integer or real value that is a JSON number is written as one.
std::unique_ptr<RecordPrinter> MakeJsonPrinter(std::ostream& out);

std::unique_ptr<RecordPrinter> MakeRecordPrinter(OutputFormat format, std::ostream& out,
                                                 bool utf8 = false);

}  // namespace qv::app
