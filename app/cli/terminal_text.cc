#include "app/cli/terminal_text.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

namespace qv::app {

bool LocaleIsUtf8() {
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

namespace {

int LineAt(std::string_view text, size_t at) {
  int line = 1;
  for (size_t i = 0; i < at; ++i)
    if (text[i] == '\n') ++line;
  return line;
}

[[noreturn]] void Refuse(std::string_view text, size_t at, const std::string& what) {
  throw UsageError("line " + std::to_string(LineAt(text, at)) + ": " + what);
}

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

}  // namespace

namespace {

// Converts `text` from `i` on into `out`; on a failure returns false with
// `i` at the offending character and `problem` telling what it is.
bool Convert(std::string& out, std::string_view text, size_t& i, std::string& problem) {
  // ASCII, the same in both, goes in one stretch.
  size_t plain = i;
  while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
  out.append(text.data() + i, plain - i);
  i = plain;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length the lead byte announces, and the smallest code of that
    // length (a longer form of a smaller code is not UTF-8).
    size_t length = 0;
    unsigned code = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, least = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        valid = false;
      else
        code = (code << 6) | (next & 0x3F);
    }
    if (valid && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
      valid = false;
    if (!valid) {
      problem = "byte 0x" + Hex(lead, 2) +
                " is not UTF-8 text (use --raw to pass the bytes as they are)";
      return false;
    }
    if (code > 0xFF) {
      problem = "character U+" + Hex(code, 4) + " '" +
                std::string(text.substr(i, length)) +
                "' is not in Latin-1, the only characters a table can hold";
      return false;
    }
    out += static_cast<char>(code);
    i += length;
  }
  return true;
}

}  // namespace

std::string Utf8ToLatin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string problem;
  if (!Convert(out, text, i, problem)) Refuse(text, i, problem);
  return out;
}

bool AppendUtf8AsLatin1(std::string& out, std::string_view text, std::string& problem) {
  size_t i = 0;
  return Convert(out, text, i, problem);
}

}  // namespace qv::app
