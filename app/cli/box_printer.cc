// The box format: the table framed with the line-drawing characters, which
// exist only in UTF-8; so the frame is always UTF-8 and the values, 8-bit
// Latin-1 text, are converted for it whatever the terminal, as in json.
// Widths count characters, which before the conversion are bytes. The rows
// are kept until End, since the frame's width depends on all of them.
#include <algorithm>
#include <cstdlib>

#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

constexpr const char* kHorizontal = "\u2500";
constexpr const char* kVertical = "\u2502";

class BoxPrinter : public RecordPrinter {
 public:
  BoxPrinter(std::ostream& out, std::vector<int> fixed)
      : out_(out), fixed_(std::move(fixed)) {}

  void Begin(const std::vector<std::string>& names) override {
    names_ = names;
    widths_.assign(names.size(), 1);
    Widen(names);
  }
  void Record(const std::vector<std::string>& values) override {
    Widen(values);
    rows_.push_back(values);
  }
  void End() override {
    if (names_.empty()) return;
    for (size_t col = 0; col < widths_.size(); ++col)
      if (Fixed(col) != 0) widths_[col] = size_t(std::abs(Fixed(col)));
    Rule("\u250c", "\u252c", "\u2510");
    Line(names_);
    if (!rows_.empty()) Rule("\u251c", "\u253c", "\u2524");
    for (const auto& row : rows_) Line(row);
    Rule("\u2514", "\u2534", "\u2518");
  }

 private:
  int Fixed(size_t col) const { return col < fixed_.size() ? fixed_[col] : 0; }

  void Widen(const std::vector<std::string>& cells) {
    for (size_t col = 0; col < widths_.size() && col < cells.size(); ++col)
      widths_[col] = std::max(widths_[col], cells[col].size());
  }

  void Rule(const char* left, const char* middle, const char* right) {
    std::string line = left;
    for (size_t col = 0; col < widths_.size(); ++col) {
      if (col > 0) line += middle;
      for (size_t i = 0; i < widths_[col] + 2; ++i) line += kHorizontal;
    }
    line += right;
    out_ << line << '\n';
  }

  void Line(const std::vector<std::string>& cells) {
    std::string line;
    for (size_t col = 0; col < widths_.size(); ++col) {
      std::string_view cell = col < cells.size() ? std::string_view(cells[col]) : "";
      if (Fixed(col) != 0) cell = cell.substr(0, widths_[col]);
      const std::string pad(widths_[col] - cell.size(), ' ');
      line += kVertical;
      line += ' ';
      if (Fixed(col) < 0) line += pad;
      AppendLatin1AsUtf8(line, cell);
      if (Fixed(col) >= 0) line += pad;
      line += ' ';
    }
    line += kVertical;
    out_ << line << '\n';
  }

  std::ostream& out_;
  const std::vector<int> fixed_;
  std::vector<std::string> names_;
  std::vector<size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeBoxPrinter(std::ostream& out, std::vector<int> fixed) {
  return std::make_unique<BoxPrinter>(out, std::move(fixed));
}

}  // namespace qv::app
