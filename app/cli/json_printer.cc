// JSON text must be UTF-8, while values are 8-bit text without a stated
// encoding; the table files declare ISO-8859-1, so every byte above 127 is
// taken as the Latin-1 letter of that code and written as its two UTF-8
// bytes. The output is one array, one object per line.
#include <cstdio>

#include "app/cli/record_printer.h"

namespace qv::app {
namespace {

void PrintJsonString(std::ostream& out, const std::string& text) {
  out << '"';
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out << "\\\"";
        break;
      case '\\':
        out << "\\\\";
        break;
      case '\b':
        out << "\\b";
        break;
      case '\f':
        out << "\\f";
        break;
      case '\n':
        out << "\\n";
        break;
      case '\r':
        out << "\\r";
        break;
      case '\t':
        out << "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out << escape;
        } else if (c < 0x80) {
          out << ch;
        } else {
          out << static_cast<char>(0xC0 | (c >> 6))
              << static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
  out << '"';
}

class JsonPrinter : public RecordPrinter {
 public:
  explicit JsonPrinter(std::ostream& out) : out_(out) {}

  void Begin(const std::vector<std::string>& names) override { names_ = names; }

  void Record(const std::vector<std::string>& values) override {
    out_ << (records_ == 0 ? "[\n  {" : ",\n  {");
    for (size_t i = 0; i < names_.size(); ++i) {
      if (i > 0) out_ << ", ";
      PrintJsonString(out_, names_[i]);
      out_ << ": ";
      PrintJsonString(out_, i < values.size() ? values[i] : std::string());
    }
    out_ << '}';
    ++records_;
  }

  void End() override { out_ << (records_ == 0 ? "[]\n" : "\n]\n"); }

 private:
  std::ostream& out_;
  std::vector<std::string> names_;
  size_t records_ = 0;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeJsonPrinter(std::ostream& out) {
  return std::make_unique<JsonPrinter>(out);
}

}  // namespace qv::app
