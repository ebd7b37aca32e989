// The table format needs every value before the first line can be padded,
// so this printer keeps the rows until End.
#include <algorithm>

#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

constexpr const char* kGap = "  ";

class TablePrinter : public RecordPrinter {
 public:
  TablePrinter(std::ostream& out, bool utf8) : out_(out), utf8_(utf8) {}

  void Begin(const std::vector<std::string>& names) override {
    names_ = names;
    // A column is at least one byte wide, so that its rule shows even
    // under an empty name.
    widths_.assign(names.size(), 1);
    Widen(names);
  }

  void Record(const std::vector<std::string>& values) override {
    Widen(values);
    rows_.push_back(values);
  }

  void End() override {
    if (names_.empty()) return;
    PrintLine(names_);
    for (size_t col = 0; col < widths_.size(); ++col) {
      if (col > 0) out_ << kGap;
      out_ << std::string(widths_[col], '-');
    }
    out_ << '\n';
    for (const auto& row : rows_) PrintLine(row);
    out_ << '(' << rows_.size() << (rows_.size() == 1 ? " row)\n" : " rows)\n");
  }

 private:
  void Widen(const std::vector<std::string>& cells) {
    for (size_t col = 0; col < widths_.size() && col < cells.size(); ++col)
      widths_[col] = std::max(widths_[col], cells[col].size());
  }

  void PrintLine(const std::vector<std::string>& cells) {
    for (size_t col = 0; col < widths_.size(); ++col) {
      const std::string& cell = col < cells.size() ? cells[col] : kNoCell;
      if (col > 0) out_ << kGap;
      if (utf8_)
        out_ << Latin1ToUtf8(cell);
      else
        out_ << cell;
      // The last column is not padded, so no line ends in blanks.
      if (col + 1 < widths_.size()) out_ << std::string(widths_[col] - cell.size(), ' ');
    }
    out_ << '\n';
  }

  inline static const std::string kNoCell;
  std::ostream& out_;
  const bool utf8_;
  std::vector<std::string> names_;
  std::vector<size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeTablePrinter(std::ostream& out, bool utf8) {
  return std::make_unique<TablePrinter>(out, utf8);
}

}  // namespace qv::app
