// JSON text must be UTF-8, while values are 8-bit text without a stated
// encoding; the table files declare ISO-8859-1, so every byte above 127 is
// taken as the Latin-1 letter of that code and written as its two UTF-8
// bytes. The output is one array, one object per line; each object is
// made in memory and written with one call.
#include <cstdio>

#include "app/cli/record_printer.h"

namespace qv::app {
namespace {

bool Plain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    // Most bytes stand for themselves: they go in stretches.
    size_t plain = i;
    while (plain < text.size() && Plain(static_cast<unsigned char>(text[plain]))) ++plain;
    out.append(text, i, plain - i);
    if (plain == text.size()) break;
    i = plain;
    const char ch = text[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
  out += '"';
}

class JsonPrinter : public RecordPrinter {
 public:
  explicit JsonPrinter(std::ostream& out) : out_(out) {}

  void Begin(const std::vector<std::string>& names) override { names_ = names; }

  void Record(const std::vector<std::string>& values) override {
    object_.assign(records_ == 0 ? "[\n  {" : ",\n  {");
    for (size_t i = 0; i < names_.size(); ++i) {
      if (i > 0) object_ += ", ";
      AppendJsonString(object_, names_[i]);
      object_ += ": ";
      AppendJsonString(object_, i < values.size() ? values[i] : kNone);
    }
    object_ += '}';
    out_.write(object_.data(), static_cast<std::streamsize>(object_.size()));
    ++records_;
  }

  void End() override { out_ << (records_ == 0 ? "[]\n" : "\n]\n"); }

 private:
  inline static const std::string kNone;
  std::ostream& out_;
  std::vector<std::string> names_;
  std::string object_;
  size_t records_ = 0;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeJsonPrinter(std::ostream& out) {
  return std::make_unique<JsonPrinter>(out);
}

}  // namespace qv::app
