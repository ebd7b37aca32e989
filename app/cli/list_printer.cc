// The list and tabs formats: the values of each record as they stand,
// joined by the separator, for tools that cut lines at a character. No
// value is quoted, so a value holding the separator reads as two; csv is
// the format that keeps every value whole.
#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

class ListPrinter : public RecordPrinter {
 public:
  ListPrinter(std::ostream& out, bool utf8, const PrintSettings& settings)
      : out_(out),
        utf8_(utf8),
        headers_(settings.headers),
        separator_(settings.separator),
        row_separator_(settings.row_separator) {}

  void Begin(const std::vector<std::string>& names) override {
    if (headers_ && !names.empty()) Write(names);
  }
  void Record(const std::vector<std::string>& values) override { Write(values); }
  void RecordViews(const std::vector<std::string_view>& values) override {
    Write(values);
  }
  void End() override {}

 private:
  template <typename Cells>
  void Write(const Cells& cells) {
    line_.clear();
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line_ += separator_;
      const std::string_view cell = cells[i];
      if (utf8_ && !IsAscii(cell))
        AppendLatin1AsUtf8(line_, cell);
      else
        line_ += cell;
    }
    line_ += row_separator_;
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  std::ostream& out_;
  const bool utf8_;
  const bool headers_;
  const std::string separator_;
  const std::string row_separator_;
  std::string line_;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeListPrinter(std::ostream& out, bool utf8,
                                               const PrintSettings& settings) {
  return std::make_unique<ListPrinter>(out, utf8, settings);
}

}  // namespace qv::app
