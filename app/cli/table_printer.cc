// The table format needs every value before the first line can be padded,
// so this printer keeps the rows until End, unless it is given the column
// widths beforehand (an export measures them in a first pass over the
// table) or is shown every record first (Measure: a result held in memory
// is measured where it lies), in which case every line goes out as it
// comes. A column .width fixes is that wide whatever its values, which are
// cut to it.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

constexpr const char* kGap = "  ";
// A value at least this long goes out on its own instead of into the line.
constexpr size_t kLongCell = size_t{1} << 20;
// A long value to convert, or a long run of blanks, goes out in pieces of
// this size: each as long as a long value, so that a stream that gathers
// short writes into chunks (an export's) passes it straight on.
constexpr size_t kPiece = size_t{1} << 20;

class TablePrinter : public RecordPrinter {
 public:
  TablePrinter(std::ostream& out, bool utf8, std::vector<size_t> widths,
               std::vector<int> fixed)
      : out_(out),
        utf8_(utf8),
        streaming_(!widths.empty()),
        widths_(std::move(widths)),
        fixed_(std::move(fixed)) {}

  void Begin(const std::vector<std::string>& names) override {
    names_ = names;
    if (streaming_) {
      widths_.resize(names.size(), 1);
      Widen(names);
      Fix();
      if (!names_.empty()) PrintHead();
      return;
    }
    // A column is at least one byte wide, so that its rule shows even
    // under an empty name.
    widths_.assign(names.size(), 1);
    Widen(names);
    Fix();
  }

  bool MeasuresFirst() const override { return !streaming_; }

  void Measure(const std::vector<std::string_view>& values) override {
    if (streaming_) return;
    measured_ = true;
    Widen(values);
  }

  void Record(const std::vector<std::string>& values) override {
    ++count_;
    StreamOnceMeasured();
    if (streaming_) {
      PrintLine(values);
      return;
    }
    Widen(values);
    rows_.push_back(values);
  }

  void RecordViews(const std::vector<std::string_view>& values) override {
    StreamOnceMeasured();
    if (!streaming_) {
      RecordPrinter::RecordViews(values);
      return;
    }
    ++count_;
    PrintLine(values);
  }

  void End() override {
    StreamOnceMeasured();
    if (names_.empty()) return;
    if (!streaming_) {
      PrintHead();
      for (const auto& row : rows_) PrintLine(row);
    }
    out_ << '(' << count_ << (count_ == 1 ? " row)\n" : " rows)\n");
  }

 private:
  // The records were measured: the head goes out, and every record after
  // it as it comes.
  void StreamOnceMeasured() {
    if (!measured_ || streaming_) return;
    streaming_ = true;
    if (!names_.empty()) PrintHead();
  }

  template <typename Cells>
  void Widen(const Cells& cells) {
    for (size_t col = 0; col < widths_.size() && col < cells.size(); ++col)
      if (Fixed(col) == 0) widths_[col] = std::max(widths_[col], cells[col].size());
  }

  int Fixed(size_t col) const { return col < fixed_.size() ? fixed_[col] : 0; }
  void Fix() {
    for (size_t col = 0; col < widths_.size(); ++col)
      if (Fixed(col) != 0) widths_[col] = size_t(std::abs(Fixed(col)));
  }

  void PrintHead() {
    long_cells_ = false;
    for (const size_t width : widths_) long_cells_ |= width >= kLongCell;
    PrintLine(names_);
    line_.clear();
    for (size_t col = 0; col < widths_.size(); ++col) {
      if (col > 0) line_ += kGap;
      Repeat('-', widths_[col]);
    }
    line_ += '\n';
    Write(line_);
  }

  template <typename Cells>
  void PrintLine(const Cells& cells) {
    if (!fixed_.empty())
      PrintCells<true, true>(cells);
    else if (long_cells_)
      PrintCells<true, false>(cells);
    else
      PrintCells<false, false>(cells);
  }

  // The line is made in memory and written with one call; when a column
  // is measured long, a long value in it, and the blanks that pad a short
  // one to it, go out on their own.
  template <bool kLongCells, bool kFixed, typename Cells>
  void PrintCells(const Cells& cells) {
    line_.clear();
    for (size_t col = 0; col < widths_.size(); ++col) {
      std::string_view cell =
          col < cells.size() ? std::string_view(cells[col]) : std::string_view();
      if (col > 0) line_ += kGap;
      const int fixed = kFixed ? Fixed(col) : 0;
      if (fixed != 0) cell = cell.substr(0, widths_[col]);
      if (fixed < 0 && cell.size() < widths_[col])
        Repeat(' ', widths_[col] - cell.size());
      if (kLongCells && cell.size() >= kLongCell) {
        // A long value is written from where it lies, not copied.
        Write(line_);
        line_.clear();
        WriteCell(cell);
      } else if (utf8_ && !IsAscii(cell)) {
        // ASCII, the same in both, needs no conversion.
        AppendLatin1AsUtf8(line_, cell);
      } else {
        line_ += cell;
      }
      // The last column is not padded, so no line ends in blanks. (A cell
      // wider than measured, of a table changed between the passes of an
      // export, is not padded either.)
      if (col + 1 < widths_.size() && cell.size() < widths_[col] && fixed >= 0)
        Repeat(' ', widths_[col] - cell.size());
    }
    line_ += '\n';
    Write(line_);
  }

  // A long value, converted piece by piece when it must be.
  void WriteCell(std::string_view cell) {
    if (!utf8_ || IsAscii(cell)) {
      Write(cell);
      return;
    }
    for (size_t at = 0; at < cell.size(); at += kPiece) {
      piece_.clear();
      AppendLatin1AsUtf8(piece_, cell.substr(at, kPiece));
      Write(piece_);
    }
  }

  // `count` times `c` after the line so far; a long run is written in
  // pieces, not made whole in memory.
  void Repeat(char c, size_t count) {
    if (count < kLongCell) {
      line_.append(count, c);
      return;
    }
    Write(line_);
    line_.clear();
    piece_.assign(kPiece, c);
    for (; count > 0; count -= std::min(count, kPiece))
      Write(std::string_view(piece_).substr(0, std::min(count, kPiece)));
  }

  void Write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::ostream& out_;
  const bool utf8_;
  bool streaming_;
  bool measured_ = false;  // shown its records first
  std::vector<std::string> names_;
  std::vector<size_t> widths_;
  const std::vector<int> fixed_;
  std::vector<std::vector<std::string>> rows_;
  std::string line_;
  std::string piece_;
  bool long_cells_ = false;  // a column is as wide as a long value
  size_t count_ = 0;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeTablePrinter(std::ostream& out, bool utf8,
                                                std::vector<int> fixed) {
  return std::make_unique<TablePrinter>(out, utf8, std::vector<size_t>(),
                                        std::move(fixed));
}

std::unique_ptr<RecordPrinter> MakeStreamingTablePrinter(std::ostream& out, bool utf8,
                                                         std::vector<size_t> widths,
                                                         std::vector<int> fixed) {
  if (widths.empty()) return MakeTablePrinter(out, utf8, std::move(fixed));
  return std::make_unique<TablePrinter>(out, utf8, std::move(widths), std::move(fixed));
}

}  // namespace qv::app
