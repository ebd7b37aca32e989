// The csv format: the rows go out through the CSV writer the window's
// export uses too, so both write the same bytes for the same records. For
// a UTF-8 terminal the values are converted first.
#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"
#include "app/common/csv_writer.h"

namespace qv::app {
namespace {

// A value at least this long is written on its own, not copied into the row.
constexpr size_t kLongCell = size_t{1} << 20;
// A long value that must be converted is converted in pieces of this size.
constexpr size_t kPiece = size_t{1} << 20;

class CsvPrinter : public RecordPrinter {
 public:
  CsvPrinter(std::ostream& out, bool utf8, bool headers)
      : out_(out), utf8_(utf8), headers_(headers) {}

  void Begin(const std::vector<std::string>& names) override {
    if (headers_ && !names.empty()) Write(names);
  }
  void Record(const std::vector<std::string>& values) override { Write(values); }
  void RecordViews(const std::vector<std::string_view>& values) override {
    Write(values);
  }
  void End() override {}

 private:
  // Each row goes out with one write, unless it holds a long value, which
  // goes out from where it lies, between the rest of the row before and
  // after it, instead of a copy of it in the row.
  template <typename Cells>
  void Write(const Cells& cells) {
    row_.clear();
    // A row of one empty field is "", so that it stays a row.
    if (cells.size() == 1 && std::string_view(cells[0]).empty()) {
      row_ += "\"\"\n";
      Pass();
      return;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) row_ += ',';
      const std::string_view cell(cells[i]);
      if (cell.size() >= kLongCell) {
        Pass();
        WriteLong(cell);
      } else if (utf8_ && !IsAscii(cell)) {
        // ASCII is the same in Latin-1 and UTF-8: only other text is
        // converted.
        converted_.clear();
        AppendLatin1AsUtf8(converted_, cell);
        AppendCsvField(row_, converted_);
      } else {
        AppendCsvField(row_, cell);
      }
    }
    row_ += '\n';
    Pass();
  }

  // A long value: converted piece by piece when it must be; the quotes
  // and the doubling of double quotes, all ASCII, are the same before and
  // after the conversion.
  void WriteLong(std::string_view cell) {
    if (!utf8_ || IsAscii(cell)) {
      WriteCsvField(out_, cell);
      return;
    }
    const bool quoted = CsvFieldNeedsQuotes(cell);
    if (quoted) out_.put('"');
    for (size_t at = 0; at < cell.size(); at += kPiece) {
      converted_.clear();
      AppendLatin1AsUtf8(converted_, cell.substr(at, kPiece));
      std::string_view piece(converted_);
      if (quoted)
        for (size_t q; (q = piece.find('"')) != std::string_view::npos;) {
          Put(piece.substr(0, q + 1));
          out_.put('"');
          piece.remove_prefix(q + 1);
        }
      Put(piece);
    }
    if (quoted) out_.put('"');
  }

  void Put(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  void Pass() {
    Put(row_);
    row_.clear();
  }

  std::ostream& out_;
  const bool utf8_;
  const bool headers_;
  std::string converted_;
  std::string row_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeCsvPrinter(std::ostream& out, bool utf8,
                                              bool headers) {
  return std::make_unique<CsvPrinter>(out, utf8, headers);
}

}  // namespace qv::app
