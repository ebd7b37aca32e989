// Byte-wise text helpers. Upper-casing touches only a to z: every other
// byte, including those above 127, stays as it is.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/byte_words.h"

namespace qv {

inline char UpCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

inline std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
  return true;
}

inline bool Contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

namespace text_detail {
// Byte order through `map`: the first differing mapped code decides, as an
// unsigned 8-bit value; when one text begins the other, the shorter is smaller.
template <typename Map>
int Compare(std::string_view a, std::string_view b, Map map) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(map(a[i]));
    const auto y = static_cast<unsigned char>(map(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}
}  // namespace text_detail

// Text order by unsigned byte codes, letter case significant.
inline int CompareText(std::string_view a, std::string_view b) {
  return text_detail::Compare(a, b, [](char c) { return c; });
}

// The same order with a-z taken as A-Z.
inline int CompareTextIgnoringCase(std::string_view a, std::string_view b) {
  return text_detail::Compare(a, b, UpCaseChar);
}

// The first `c` in [p, end), or nullptr. Table file lines are short, where
// a call of memchr costs more than the search itself, so eight bytes are
// compared at a time in a word (see byte_words.h).
inline const char* FindByte(const char* p, const char* end, char c) {
  for (; p < end; p += 8) {
    uint64_t marks = BytesEqual(WordAt(p, end), c);
    // The zeros that fill a short last word must not count as matches.
    if (end - p < 8) marks &= (1ull << (8 * (end - p))) - 1;
    if (marks) return p + (__builtin_ctzll(marks) >> 3);
  }
  return nullptr;
}

// `text` with each backslash, tab, CR and LF written as its backslash
// escape (\\, \t, \r, \n), appended to `out`: a text of one line that
// shows or keeps them.
inline void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

// The first of the bytes `a`, `b` and `c` in [p, end), or nullptr; the
// same eight bytes at a time.
inline const char* FindAnyByte(const char* p, const char* end, char a, char b, char c) {
  for (; p < end; p += 8) {
    const uint64_t word = WordAt(p, end);
    uint64_t marks = BytesEqual(word, a) | BytesEqual(word, b) | BytesEqual(word, c);
    if (end - p < 8) marks &= (1ull << (8 * (end - p))) - 1;
    if (marks) return p + (__builtin_ctzll(marks) >> 3);
  }
  return nullptr;
}

}  // namespace qv
