#include "engine/eval.h"

#include <exception>
#include <string_view>

#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/whole_number.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

namespace {

// A list the condition was not given reads as an empty one, so a missing
// list fails like a missing item (ListIndexError) instead of crashing.
const StringList& OrEmpty(const StringList* list) {
  static const StringList empty;
  return list ? *list : empty;
}

// The condition's value as written, without the quotes around it: a value
// that begins with a quote loses its first and its last character, whatever
// the last one is.
std::string_view UnquotedValue(std::string_view raw) {
  if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
    return raw.size() <= 2 ? std::string_view() : raw.substr(1, raw.size() - 2);
  }
  return raw;
}

// The test proper, once the record's value and the condition's operator and
// value are known; `text` tells a "STRING" field. Anything it throws is a
// failed test of this record.
bool Compare(bool text, std::string_view op, const std::string& v,
             std::string_view value) {
  if (text) {
    if (op == ">") return CompareText(v, value) > 0;
    if (op == "<") return CompareText(v, value) < 0;
    if (op == "=") return v == value;
    if (op == "LIKE") return LikeMatches(v, std::string(value));
    return false;
  }
  if (op == ">") return StrToInt(v) > StrToInt(value);
  if (op == "<") return StrToInt(v) < StrToInt(value);
  if (op == "=") return StrToInt(v) == StrToInt(value);
  return false;
}

}  // namespace

void tEval::ResolveField() {
  FieldIndex = -1;
  const StringList& names = OrEmpty(FieldNames);
  for (int i = 0; i < names.Count(); ++i) {
    // Condition item 0 is read for every field: an empty condition fails
    // here with ListIndexError, which the executor handles.
    if (SameText(names.Get(i), Condition.Get(0))) {
      FieldIndex = i;
      break;
    }
  }
  if (FieldIndex == -1) CurrentLog().LogError(msg::kUnknownWhereField);
}

bool tEval::Matches() {
  // A missing field and a short condition are faults of the statement, not
  // of this record: they raise ListIndexError for the executor to handle.
  const std::string& v = OrEmpty(RecordValues).Get(FieldIndex);
  if (v.empty()) return false;
  const std::string& op = Condition.Get(1);
  const std::string_view value = UnquotedValue(Condition.Get(2));

  // A record that cannot be tested (a value that is no whole number, an
  // empty LIKE pattern, a field without a type name) does not qualify; the
  // report is made once per such record and the statement goes on.
  try {
    const bool text = SameText(OrEmpty(FieldTypes).Get(FieldIndex), "STRING");
    return Compare(text, op, v, value);
  } catch (const std::exception&) {
    CurrentLog().LogError(msg::kInWhere);
    return false;
  }
}

bool LikeMatches(const std::string& value, const std::string& pattern) {
  if (pattern.empty()) throw ConvertError("Empty LIKE pattern");
  const bool leading = pattern.front() == '%';
  const bool trailing = pattern.back() == '%';
  if (leading && trailing) {
    // "%" and "%%" leave nothing to look for, and nothing is found.
    if (pattern.size() <= 2) return false;
    return value.find(pattern.substr(1, pattern.size() - 2)) != std::string::npos;
  }
  if (trailing) return value.starts_with(pattern.substr(0, pattern.size() - 1));
  if (leading) return value.ends_with(pattern.substr(1));
  return false;
}

}  // namespace qv
