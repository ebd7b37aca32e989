// The whole-number conversion shared by WHERE tests, the ORDER BY row
// comparer and the lastid header attribute.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

// Reads `text` as a signed 32-bit integer: leading spaces, one optional
// sign, then decimal digits or a hexadecimal form after "$", "x" or "0x"
// (x in either case), and nothing after the digits. Anything else, and a
// value outside the signed 32-bit range, raises ConvertError.
int32_t StrToInt(std::string_view text);

}  // namespace qv
