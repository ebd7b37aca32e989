#include "platform/latin1_utf8.h"

#include <cstdint>
#include <cstring>

namespace qv {

void AppendLatin1AsUtf8(std::string& out, std::string_view latin1) {
  // Most text is ASCII, which is the same in both: it goes in stretches,
  // found eight bytes at a time.
  size_t plain = 0;
  for (; plain + 8 <= latin1.size(); plain += 8) {
    uint64_t word;
    std::memcpy(&word, latin1.data() + plain, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (plain < latin1.size() && static_cast<unsigned char>(latin1[plain]) < 0x80)
    ++plain;
  out.append(latin1.data(), plain);
  for (char ch : latin1.substr(plain)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size() + latin1.size() / 8);
  AppendLatin1AsUtf8(out, latin1);
  return out;
}

}  // namespace qv
