#include "engine/whole_number.h"

#include <string>

#include "engine/cause.h"
#include "platform/errors.h"

namespace qv {

namespace {

// The value of a digit in `base` (10 or 16), or -1 when `c` is none.
int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

[[noreturn]] void Fail(std::string_view text) {
  throw ConvertError(Quoted(text) + " is not a whole number");
}

}  // namespace

int32_t StrToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // A hexadecimal form follows the sign: "$", "x" or "0x", x in either case.
  // A lone "0" stays decimal, so "0" and "007" are read as they look.
  int base = 10;
  std::string_view rest = text.substr(i);
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    i += 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    i += 2;
  }

  // The magnitude may reach 2^31 for a negative value; anything beyond is
  // out of range however many digits follow, so accumulation stops there
  // instead of overflowing.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    int d = DigitValue(text[i], base);
    if (d < 0) Fail(text);
    magnitude = magnitude * base + d;
    if (magnitude > limit) Fail(text);
  }
  if (digits == 0) Fail(text);

  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                  : static_cast<int32_t>(magnitude);
}

}  // namespace qv
