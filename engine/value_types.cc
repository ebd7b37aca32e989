/*
 * Decides whether a value can be read as its field's type and, if not, words the reason. The type
 * name is mapped to a ValueKind, Readable tests the value against that kind, and UnreadableValue
 * turns a refusal into text. UnreadableRecordValue does this along a record and stops at the first
 * reason.
 */
#include "engine/value_types.h"

#include "engine/cause.h"
#include "engine/whole_number.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Skips the digits from `i` on; returns how many there were.
size_t SkipDigits(std::string_view text, size_t& i) {
  const size_t from = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - from;
}

bool IsDecimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits before and after the point count together: "5." and ".5" have one each and pass, "."
  // and "-" have none and fail.
  size_t digits = SkipDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += SkipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs digits of its own, so "1e" and "1e+" fail.
    if (SkipDigits(text, i) == 0) return false;
  }
  return i == text.size();
}

bool IsDateTime(std::string_view text) {
  // Only the characters are checked, not the calendar: "2024-13-45" passes, "May 2024" fails at
  // its first letter.
  if (text.empty() || !IsDigit(text[0])) return false;
  for (char c : text)
    if (!IsDigit(c) && std::string_view(" -/:.TZ+").find(c) == std::string_view::npos)
      return false;
  return true;
}

}  // namespace

ValueKind KindOfType(std::string_view type) {
  if (SameText(type, "integer") || SameText(type, "autoinc"))
    return ValueKind::kWholeNumber;
  if (SameText(type, "float")) return ValueKind::kDecimal;
  if (SameText(type, "datetime")) return ValueKind::kDateTime;
  return ValueKind::kAny;
}

bool Readable(ValueKind kind, std::string_view value) {
  if (value.empty()) return true;
  switch (kind) {
    case ValueKind::kAny:
      return true;
    case ValueKind::kWholeNumber:
      try {
        // The result is dropped; only the refusal matters. The 32-bit range applies, so
        // "2147483648" is unreadable.
        StrToInt(value);
        return true;
      } catch (const ConvertError&) {
        return false;
      }
    case ValueKind::kDecimal:
      return IsDecimal(value);
    case ValueKind::kDateTime:
      return IsDateTime(value);
  }
  return true;
}

std::string UnreadableValue(std::string_view value, std::string_view field,
                            std::string_view type) {
  const ValueKind kind = KindOfType(type);
  if (Readable(kind, value)) return "";
  std::string reason;
  if (kind == ValueKind::kWholeNumber) {
    // The words the WHERE test gives for the same value.
    try {
      // Readable has just refused this value, so the call throws and fills the reason.
      StrToInt(value);
    } catch (const ConvertError& e) {
      reason = e.what();
    }
  } else {
    reason = Quoted(value) + (kind == ValueKind::kDecimal ? " is not a decimal number"
                                                          : " is not a date and time");
  }
  return reason + AndFieldIsOfType(field, type);
}

std::string UnreadableRecordValue(const StringList& record, const StringList& names,
                                  const StringList& types) {
  // The shortest list ends the check.
  for (int k = 0; k < record.Count() && k < names.Count() && k < types.Count(); ++k) {
    std::string reason = UnreadableValue(record.Get(k), names.Get(k), types.Get(k));
    if (!reason.empty()) return reason;
  }
  return "";
}

}  // namespace qv
