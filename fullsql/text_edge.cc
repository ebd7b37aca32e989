/*
 * Decodes UTF-8 into one byte per letter, and maps an offset in the UTF-8 form back to the Latin-1
 * byte it came from.
 */
#include "fullsql/text_edge.h"

namespace qv::fullsql {

namespace {

// The length of the valid UTF-8 character at `i` and its code, or 0 when
// the bytes there are no such character.
size_t CharacterAt(std::string_view text, size_t i, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length;
  // C0 and C1 could start only overlong forms, and F5 upwards only codes past 0x10FFFF, so none of
  // them leads a character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  return length;
}

}  // namespace

std::string ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    char32_t code = 0;
    // ASCII shares length 0 with invalid bytes, since both are copied unchanged, one byte at a
    // time.
    const size_t length = byte < 0x80 ? 0 : CharacterAt(utf8, i, code);
    if (length == 0) {
      out += utf8[i];
      ++i;
      continue;
    }
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

size_t Latin1Offset(std::string_view latin1, size_t utf8_offset) {
  size_t utf8 = 0;
  for (size_t i = 0; i < latin1.size(); ++i) {
    utf8 += static_cast<unsigned char>(latin1[i]) < 0x80 ? 1 : 2;
    // For bytes 41 E9 42 the sum runs 1, 3, 4: offsets 1 and 2 both give index 1, and 4 or more
    // gives the size.
    if (utf8 > utf8_offset) return i;
  }
  return latin1.size();
}

}  // namespace qv::fullsql
