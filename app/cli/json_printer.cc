// JSON text must be UTF-8, while values are 8-bit text without a stated
// encoding; the table files declare ISO-8859-1, so every byte above 127 is
// taken as the Latin-1 letter of that code and written as its two UTF-8
// bytes. The output is one array, one object per line; each object is
// made in memory and written with one call.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/cli/record_printer.h"
#include "platform/byte_words.h"

namespace qv::app {
namespace {

bool Plain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Whether all eight bytes of `word` are Plain: none below 0x20 (the
// subtraction borrows into the high bit of such a byte that had it clear),
// none from 0x80 on, no double quote, no backslash.
bool PlainWord(uint64_t word) {
  const uint64_t below_space = (word - kByteOnes * 0x20) & ~word & kByteHighs;
  return ((below_space | (word & kByteHighs) | BytesEqual(word, '"') |
           BytesEqual(word, '\\')) == 0);
}

// The end of the stretch of Plain bytes of `text` from `i` on.
size_t PlainUpTo(std::string_view text, size_t i) {
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (!PlainWord(word)) break;
  }
  while (i < text.size() && Plain(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The bytes of `text` as a JSON string holds them, without the quotes
// around it. Each byte is escaped on its own, so a text may be given in
// pieces split anywhere.
void AppendJsonChars(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Most bytes stand for themselves: they go in stretches.
    const size_t plain = PlainUpTo(text, i);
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
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  AppendJsonChars(out, text);
  out += '"';
}

// A value at least this long goes out in pieces of kPiece bytes, not
// into the object made in memory; each piece written is as long as a long
// value, so that a stream that gathers short writes into chunks (an
// export's) passes it straight on.
constexpr size_t kLongValue = size_t{1} << 20;
constexpr size_t kPiece = size_t{1} << 20;

}  // namespace

JsonNumber JsonNumberShape(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > from;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i < text.size() && text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return JsonNumber::kNone;
  }
  const size_t whole_end = i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return JsonNumber::kNone;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return JsonNumber::kNone;
  }
  if (i != text.size()) return JsonNumber::kNone;
  if (whole_end != text.size()) return JsonNumber::kOther;
  const size_t length = text.size() - (text[0] == '-' ? 1 : 0);
  return length <= 9 ? JsonNumber::kShortWhole : JsonNumber::kWhole;
}

namespace {

class JsonPrinter : public RecordPrinter {
 public:
  explicit JsonPrinter(std::ostream& out) : out_(out) {}

  // Each name goes into every object the same way: as its JSON string
  // with what comes before the value, made once.
  void Begin(const std::vector<std::string>& names) override {
    keys_.clear();
    for (size_t i = 0; i < names.size(); ++i) {
      std::string key = i > 0 ? ", " : "";
      AppendJsonString(key, names[i]);
      key += ": ";
      keys_.push_back(std::move(key));
    }
  }

  void Record(const std::vector<std::string>& values) override { Print(values); }
  void RecordViews(const std::vector<std::string_view>& values) override {
    Print(values);
  }

  void RecordTyped(const std::vector<std::string>& values,
                   const std::vector<CellKind>& kinds) override {
    Print(values, &kinds);
  }
  void RecordViewsTyped(const std::vector<std::string_view>& values,
                        const std::vector<CellKind>& kinds) override {
    Print(values, &kinds);
  }

  void End() override { out_ << (records_ == 0 ? "[]\n" : "\n]\n"); }

 private:
  template <typename Values>
  void Print(const Values& values, const std::vector<CellKind>* kinds = nullptr) {
    object_.assign(records_ == 0 ? "[\n  {" : ",\n  {");
    for (size_t i = 0; i < keys_.size(); ++i) {
      object_ += keys_[i];
      const std::string_view value =
          i < values.size() ? std::string_view(values[i]) : std::string_view();
      const CellKind kind =
          kinds != nullptr && i < kinds->size() ? (*kinds)[i] : CellKind::kText;
      if (kind == CellKind::kNull) {
        object_ += "null";
      } else if ((kind == CellKind::kInteger || kind == CellKind::kReal) &&
                 JsonNumberShape(value) != JsonNumber::kNone) {
        object_.append(value);
      } else if (value.size() >= kLongValue) {
        WriteLong(value);
      } else {
        AppendJsonString(object_, value);
      }
    }
    object_ += '}';
    Pass();
    ++records_;
  }

  // The object so far, then the long string piece by piece.
  void WriteLong(std::string_view value) {
    object_ += '"';
    for (size_t at = 0; at < value.size(); at += kPiece) {
      Pass();
      AppendJsonChars(object_, value.substr(at, kPiece));
    }
    object_ += '"';
  }

  void Pass() {
    out_.write(object_.data(), static_cast<std::streamsize>(object_.size()));
    object_.clear();
  }

  std::ostream& out_;
  std::vector<std::string> keys_;
  std::string object_;
  size_t records_ = 0;
};

}  // namespace

std::unique_ptr<RecordPrinter> MakeJsonPrinter(std::ostream& out) {
  return std::make_unique<JsonPrinter>(out);
}

}  // namespace qv::app
