// The whole-number conversion: what it reads and what it rejects.
#include "engine/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/errors.h"

namespace qv {
namespace {

struct Valid {
  std::string text;
  int32_t value;
};

TEST(StrToIntTest, ReadsDecimalAndHexadecimalForms) {
  const Valid cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"+5", 5},
      {"-5", -5},
      {"   12", 12},
      {"  -12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"00000000002147483647", 2147483647},
      // Hexadecimal after "$", "x" or "0x", prefix and digits in either case.
      {"$10", 16},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X10", 16},
      {"$ff", 255},
      {"$FF", 255},
      {"0xAbC", 0xABC},
      {"$0", 0},
      // The sign comes before the prefix.
      {"-$10", -16},
      {"-0x10", -16},
      {"+x1F", 31},
      {" -X1f", -31},
      {"$7FFFFFFF", 2147483647},
      {"-$80000000", INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: [" + c.text + "]");
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

TEST(StrToIntTest, RejectsEverythingElse) {
  const std::string cases[] = {
      "", "   ", "-", "+", "abc", "1.5", "12abc", "1e3",
      "1 ",  // nothing may follow the digits, not even a space
      "- 1", "+-1", "--1",
      "\t1",  // only spaces lead
      "1,000",
      // Hexadecimal prefixes without digits, or with the wrong digits.
      "$", "x", "X", "0x", "-$", "$g", "0x1G", "$$1", "0$1", "00x1", "$-1",
      // Outside the signed 32-bit range, decimal or hexadecimal: a
      // hexadecimal form is a magnitude like any other, not a bit pattern.
      "2147483648", "-2147483649", "99999999999999999999", "$80000000", "$FFFFFFFF",
      "0xFFFFFFFF", "-$80000001", "$100000000",
      "\xB9",  // a byte above 127 is no digit
  };
  for (const auto& text : cases) {
    SCOPED_TRACE("text: [" + text + "]");
    EXPECT_THROW(StrToInt(text), ConvertError);
  }
}

}  // namespace
}  // namespace qv
