// Byte-wise text helpers. Upper-casing touches only a to z: every other
// byte, including those above 127, stays as it is.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace qv
