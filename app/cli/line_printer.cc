// The line format: one "name = value" line per value, for records too
// wide for a terminal's line. The names are aligned right to the longest
// (counted in 8-bit characters, before any conversion to UTF-8).
#include <algorithm>

#include "app/cli/record_printer.h"
#include "app/cli/terminal_text.h"

namespace qv::app {
namespace {

class LinePrinter : public RecordPrinter {
 public:
  LinePrinter(std::ostream& out, bool utf8) : out_(out), utf8_(utf8) {}

  void Begin(const std::vector<std::string>& names) override {
    size_t width = 0;
    for (const std::string& name : names) width = std::max(width, name.size());
    heads_.clear();
    for (const std::string& name : names) {
      std::string head(width - name.size(), ' ');
      Append(head, name);
      head += " = ";
      heads_.push_back(std::move(head));
    }
  }
  void Record(const std::vector<std::string>& values) override { Write(values); }
  void RecordViews(const std::vector<std::string_view>& values) override {
    Write(values);
  }
  void End() override {}

 private:
  void Append(std::string& out, std::string_view text) const {
    if (utf8_ && !IsAscii(text))
      AppendLatin1AsUtf8(out, text);
    else
      out += text;
  }

  template <typename Cells>
  void Write(const Cells& cells) {
    lines_.assign(records_++ > 0 ? "\n" : "");
    for (size_t i = 0; i < heads_.size(); ++i) {
      lines_ += heads_[i];
      if (i < cells.size()) Append(lines_, cells[i]);
      lines_ += '\n';
    }
    out_.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
  }

  std::ostream& out_;
  const bool utf8_;
  std::vector<std::string> heads_;
  std::string lines_;
  size_t records_ = 0;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeLinePrinter(std::ostream& out, bool utf8) {
  return std::make_unique<LinePrinter>(out, utf8);
}

}  // namespace qv::app
