// Which values a field's type can read. INSERT, UPDATE and the runner's
// import refuse a value its field could not read back as its type, so a
// table never takes a value that would fail every later WHERE test of the
// field. The empty value is always allowed; tables that already hold other
// values are read as before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace qv {

// What a type name asks of its values, found ignoring a-z case:
// "autoinc" and "integer" a whole number as the WHERE test reads it,
// "float" a decimal number, "datetime" a date and time; every other type
// name, "string" included, takes anything.
enum class ValueKind : uint8_t { kAny, kWholeNumber, kDecimal, kDateTime };
ValueKind KindOfType(std::string_view type);

// Whether a field of `kind` can read `value`. A decimal number is an
// optional sign, digits with an optional fraction (".5" and "5." too) and
// an optional exponent, with no blanks: what strtod reads whole in the C
// locale, less its hexadecimal, infinity and NaN forms. A date and time
// starts with a digit and holds only digits, blanks and - / : . T Z +.
bool Readable(ValueKind kind, std::string_view value);

// Why field `field` of type `type` cannot read `value`, for a cause line:
// "abc" is not a whole number, and age is an integer field. Empty when it
// can.
std::string UnreadableValue(std::string_view value, std::string_view field,
                            std::string_view type);

// The same for a record about to be written, one value per field of
// `names`, typed by `types` (a field without a type name takes anything):
// the reason for the first value that cannot be stored, or empty.
std::string UnreadableRecordValue(const StringList& record, const StringList& names,
                                  const StringList& types);

}  // namespace qv
