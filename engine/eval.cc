#include "engine/eval.h"

#include <exception>
#include <string_view>

#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/statement_notes.h"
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
// the last one is. Unlike StripQuotes, which INSERT and UPDATE use, an
// unclosed 'abc compares as ab and a closing quote alone stays.
std::string_view UnquotedValue(std::string_view raw) {
  if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
    return raw.size() <= 2 ? std::string_view() : raw.substr(1, raw.size() - 2);
  }
  return raw;
}

}  // namespace

const std::string& tEval::FieldName() const {
  static const std::string none;
  return Condition.Empty() ? none : Condition.Get(0);
}

void tEval::ResolveField() {
  FieldIndex = -1;
  const StringList& names = OrEmpty(FieldNames);
  if (Condition.Empty() && !names.Empty()) throw ListIndexError("nothing follows WHERE");
  for (int i = 0; i < names.Count(); ++i) {
    // Condition item 0 is read for every field: an empty condition fails
    // here with ListIndexError, which the executor handles.
    if (SameText(names.Get(i), Condition.Get(0))) {
      FieldIndex = i;
      break;
    }
  }
  if (FieldIndex == -1)
    CurrentLog().LogError(msg::kUnknownWhereField,
                          NoSuchField(Table, FieldName(), names));
}

void tEval::Prepare(const std::string& op, std::string_view value) {
  prepared_ = true;
  value_.assign(value);
  if (op == ">")
    operator_ = Operator::kGreater;
  else if (op == "<")
    operator_ = Operator::kLess;
  else if (op == "=")
    operator_ = Operator::kEqual;
  else if (op == "LIKE")
    operator_ = Operator::kLike;
  else
    operator_ = Operator::kOther;
  // A field without a type name fails the test of every record.
  const StringList& types = OrEmpty(FieldTypes);
  if (FieldIndex < 0 || FieldIndex >= types.Count())
    kind_ = Kind::kNoType;
  else
    kind_ = SameText(types.Get(FieldIndex), "STRING") ? Kind::kText : Kind::kNumber;
  try {
    number_ = StrToInt(value);
    number_valid_ = true;
  } catch (const std::exception& e) {
    number_valid_ = false;  // each record it is compared with fails
    number_error_ = e.what();
  }
}

bool tEval::Matches() {
  // A missing field and a short condition are faults of the statement, not
  // of this record: they raise ListIndexError for the executor to handle.
  // The unknown field was reported when the condition was resolved; the
  // same reason goes with the error it causes here.
  if (FieldIndex < 0)
    throw ListIndexError(NoSuchField(Table, FieldName(), OrEmpty(FieldNames)));
  const StringList& values = OrEmpty(RecordValues);
  const bool matches = MatchesValue(values.Get(FieldIndex));
  if (FailedTests == 1 && FirstFailedRecord.empty()) NameFirstFailed(values.Get(0));
  return matches;
}

bool tEval::Matches(const std::vector<std::string_view>& values) {
  if (FieldIndex < 0)
    throw ListIndexError(NoSuchField(Table, FieldName(), OrEmpty(FieldNames)));
  // The same fault as a missing item of a list of values.
  if (size_t(FieldIndex) >= values.size())
    throw ListIndexError("List index out of bounds (" + std::to_string(FieldIndex) + ")");
  const bool matches = MatchesValue(values[size_t(FieldIndex)]);
  if (FailedTests == 1 && FirstFailedRecord.empty()) NameFirstFailed(values[0]);
  return matches;
}

void tEval::NameFirstFailed(std::string_view first_value) {
  const StringList& names = OrEmpty(FieldNames);
  FirstFailedRecord = names.Empty() ? std::string("the record") : names.Get(0);
  FirstFailedRecord += ' ';
  // A value that could be mistaken for words is quoted.
  const bool plain = !first_value.empty() &&
                     first_value.find_first_of(" \t\r\n\"") == std::string_view::npos;
  FirstFailedRecord += plain ? std::string(first_value) : Quoted(first_value);
}

void tEval::Failed(const std::string& reason) {
  if (++FailedTests == 1) FirstFailureReason = reason;
  CurrentLog().LogError(msg::kInWhere, reason);
}

bool tEval::MatchesValue(std::string_view v) {
  if (v.empty()) return false;
  if (!prepared_) {
    if (Condition.Count() < 3)
      throw ListIndexError("the WHERE condition ends after " +
                           Quoted(Condition.Get(Condition.Count() - 1)));
    Prepare(Condition.Get(1), UnquotedValue(Condition.Get(2)));
  }
  // A record that cannot be tested (a value that is no whole number, an
  // empty LIKE pattern, a field without a type name) does not qualify; the
  // report is made once per such record and the statement goes on.
  std::string reason;
  const Outcome outcome = TestValue(v, &reason);
  if (outcome == Outcome::kFailed) Failed(reason);
  return outcome == Outcome::kTrue;
}

bool tEval::ReadyForQuietTests(int field_count) const {
  return prepared_ && FieldIndex >= 0 && FieldIndex < field_count;
}

bool tEval::QuietTest(std::string_view v, bool& matches) const {
  if (v.empty()) {
    matches = false;
    return true;
  }
  const Outcome outcome = TestValue(v, nullptr);
  matches = outcome == Outcome::kTrue;
  return outcome != Outcome::kFailed;
}

tEval::Outcome tEval::TestValue(std::string_view v, std::string* reason) const {
  const std::string_view value = value_;
  auto result = [](bool matches) { return matches ? Outcome::kTrue : Outcome::kFalse; };
  try {
    if (kind_ == Kind::kNoType)
      throw ListIndexError(FieldName() + " has no type in the table's header");
    if (kind_ == Kind::kText) {
      switch (operator_) {
        case Operator::kGreater:
          return result(CompareText(v, value) > 0);
        case Operator::kLess:
          return result(CompareText(v, value) < 0);
        case Operator::kEqual:
          return result(v == value);
        case Operator::kLike:
          return result(LikeMatches(v, value));
        case Operator::kOther:
          return Outcome::kFalse;
      }
    }
    if (operator_ != Operator::kGreater && operator_ != Operator::kLess &&
        operator_ != Operator::kEqual)
      return Outcome::kFalse;
    const int32_t x = StrToInt(v);
    if (!number_valid_) throw ConvertError(number_error_);
    if (operator_ == Operator::kGreater) return result(x > number_);
    if (operator_ == Operator::kLess) return result(x < number_);
    return result(x == number_);
  } catch (const ConvertError& e) {
    // A number field wants whole numbers on both sides; an empty LIKE
    // pattern says so itself. A value that is the second character of an
    // operator such as ">=" or "<>" means an operator the test lacks.
    if (!reason) return Outcome::kFailed;
    if (kind_ == Kind::kNumber && !number_valid_ && Condition.Count() >= 4 &&
        IsOperatorPair(Condition.Get(1), Condition.Get(2)))
      *reason = NoOperatorHere(Condition.Get(1) + Condition.Get(2));
    else
      *reason = kind_ == Kind::kNumber
                    ? e.what() + AndFieldIsOfType(FieldName(), TypeName())
                    : std::string(e.what());
    return Outcome::kFailed;
  } catch (const std::exception& e) {
    if (reason) *reason = e.what();
    return Outcome::kFailed;
  }
}

const std::string& tEval::TypeName() const {
  return OrEmpty(FieldTypes).Get(FieldIndex);
}

bool LikeMatches(std::string_view value, std::string_view pattern) {
  if (pattern.empty()) throw ConvertError("the LIKE pattern is empty");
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
