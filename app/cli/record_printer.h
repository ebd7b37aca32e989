// Printers of a run's records on standard output, one per --format. A
// printer is told the field names once (Begin), then given each record's
// values in field order (Record), then finished (End); it knows nothing of
// datasets, so it can be fed from anything that has names and rows.
// Values are 8-bit text. With `utf8` every byte above 127 is printed as
// the UTF-8 of its Latin-1 letter; without, the table and CSV formats print
// bytes as they are. JSON needs UTF-8 and converts either way.
//
// A result with no fields at all (an empty script, or a run that left no
// cells) prints nothing, but "[]" in json.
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

// What the shell's .headers, .separator, .nullvalue and .width (and the
// runner's --header, --separator) set; each printer reads what it uses.
struct PrintSettings {
  bool headers = true;               // csv, list, tabs: the names as first row
  std::string separator = "|";       // list: between the values of a record
  std::string row_separator = "\n";  // list: after each record
  std::string null_text;             // a null value, in every format but json
  // table and box, one per column from the first: 0 as wide as its
  // widest value, N exactly N characters (longer values cut), -N the same
  // with the values aligned right.
  std::vector<int> widths;
};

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
  // The same for values seen where they lie.
  virtual void RecordViewsTyped(const std::vector<std::string_view>& values,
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

  // What a null value given to RecordTyped is printed as (empty unless
  // set); json writes null.
  void SetNullText(std::string text) { null_text_ = std::move(text); }

 protected:
  std::string null_text_;

 private:
  std::vector<std::string> with_nulls_;
};

// An aligned table: a header line of the names, a rule of dashes, one line
// per record, each column padded to its widest cell (widths count 8-bit
// characters; the last column is not padded), and a last line "(N rows)".
// `fixed` are the widths .width sets (see PrintSettings). It measures
// first (MeasuresFirst).
std::unique_ptr<RecordPrinter> MakeTablePrinter(std::ostream& out, bool utf8 = false,
                                                std::vector<int> fixed = {});
// The same, printing each line as it comes, for columns known to be
// `widths` wide (one per name, each at least 1; wider names widen them).
std::unique_ptr<RecordPrinter> MakeStreamingTablePrinter(std::ostream& out, bool utf8,
                                                         std::vector<size_t> widths,
                                                         std::vector<int> fixed = {});

// CSV with LF line ends: the names as the first row, then one row per
// record. A field is quoted only when it holds a comma, a double quote, CR
// or LF, with its double quotes doubled.
// Without `headers` the names row is left out.
std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out, bool utf8 = false,
                                              bool headers = true);

// One JSON array with one object per record, the names as keys in field
// order and the values as strings; given with kinds (RecordTyped), null is
// null and an integer or real value that is a JSON number is written as one.
std::unique_ptr<RecordPrinter> MakeJsonPrinter(std::ostream& out);

// Whether `text` is a number as JSON writes one: an optional minus, an
// integer part without leading zeros, an optional fraction and exponent.
// Anything else ("+5", ".5", "1.", "0x10") json writes as a string. A
// number without fraction or exponent is whole, and short with at most
// nine digits.
enum class JsonNumber { kNone, kShortWhole, kWhole, kOther };
JsonNumber JsonNumberShape(std::string_view text);

// list: the values of a record joined by `separator`, each record ended by
// `row_separator`, the names first unless `headers` is off; nothing is
// quoted. tabs is list with a tab between the values.
std::unique_ptr<RecordPrinter> MakeListPrinter(std::ostream& out, bool utf8,
                                               const PrintSettings& settings);

// line: each value on a line of its own, "name = value", the names aligned
// right to the longest; an empty line between records.
std::unique_ptr<RecordPrinter> MakeLinePrinter(std::ostream& out, bool utf8);

// markdown: a pipe table, "| name | age |", a rule "|------|-----|", one
// line per record, each column as wide as its widest cell; a "|" in a
// value is written "\|".
std::unique_ptr<RecordPrinter> MakeMarkdownPrinter(std::ostream& out, bool utf8);

// box: the table drawn with the box characters of UTF-8, which it always
// writes (so values are converted from Latin-1 either way, as in json);
// column widths as .width says, else each as wide as its widest cell.
std::unique_ptr<RecordPrinter> MakeBoxPrinter(std::ostream& out, std::vector<int> fixed);

std::unique_ptr<RecordPrinter> MakeRecordPrinter(OutputFormat format, std::ostream& out,
                                                 bool utf8 = false,
                                                 const PrintSettings& settings = {});

}  // namespace qv::app
