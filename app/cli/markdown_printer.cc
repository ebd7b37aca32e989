// The markdown format: a pipe table a markdown reader shows as a table.
// Its columns are padded to their widest cell, so the rows are kept until
// End. A "|" in a value would end its cell and is written "\|".
#include <algorithm>

#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

std::string Escaped(std::string_view text) {
  std::string cell;
  for (const char c : text) {
    if (c == '|') cell += '\\';
    cell += c;
  }
  return cell;
}

class MarkdownPrinter : public RecordPrinter {
 public:
  MarkdownPrinter(std::ostream& out, bool utf8) : out_(out), utf8_(utf8) {}

  void Begin(const std::vector<std::string>& names) override {
    rows_.clear();
    widths_.clear();
    Record(names);
  }
  void Record(const std::vector<std::string>& values) override {
    std::vector<std::string> row;
    for (const std::string& value : values) row.push_back(Escaped(value));
    if (widths_.size() < row.size()) widths_.resize(row.size(), 1);
    for (size_t i = 0; i < row.size(); ++i)
      widths_[i] = std::max(widths_[i], row[i].size());
    rows_.push_back(std::move(row));
  }
  void End() override {
    if (rows_.empty() || rows_[0].empty()) return;
    const size_t columns = rows_[0].size();
    for (size_t r = 0; r < rows_.size(); ++r) {
      Line(rows_[r], columns);
      if (r == 0) {
        std::string rule = "|";
        for (size_t i = 0; i < columns; ++i)
          rule += std::string(widths_[i] + 2, '-') + "|";
        out_ << rule << '\n';
      }
    }
  }

 private:
  void Line(const std::vector<std::string>& row, size_t columns) {
    std::string line = "|";
    for (size_t i = 0; i < columns; ++i) {
      const std::string_view cell = i < row.size() ? std::string_view(row[i]) : "";
      line += ' ';
      if (utf8_ && !IsAscii(cell))
        AppendLatin1AsUtf8(line, cell);
      else
        line += cell;
      line.append(widths_[i] - cell.size() + 1, ' ');
      line += '|';
    }
    out_ << line << '\n';
  }

  std::ostream& out_;
  const bool utf8_;
  std::vector<size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeMarkdownPrinter(std::ostream& out, bool utf8) {
  return std::make_unique<MarkdownPrinter>(out, utf8);
}

}  // namespace qv::app
