// What the tokenizer will make of each character of a script, for an
// editor to show: comments, double-quoted phrases, single-quoted values,
// keywords, and set apart the surprises of the dialect: words the engine
// upper-cases because they are a piece of the keyword list ("t", "date"),
// operator characters that cut a single-quoted value apart (or, for ";",
// end the statement), and words an unclosed double quote drops. It walks
// the script by the tokenizer's own rules and tables (blanks, delimiters,
// keyword list), so what it reports is what will run; engine/sql_parser.h
// lists every place the token rules are written out in and the tests that
// hold them equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class SqlClass : uint8_t {
  kPlain,         // names, numbers, operators as written
  kComment,       // from "#" up to and with the line feed, quotes or not
  kKeyword,       // one of the keywords, in any letter case
  kKeywordPiece,  // not a keyword, but upper-cased as a piece of the list
  kDoubleQuoted,  // a double-quoted phrase: kept whole
  kSingleQuoted,  // a single-quoted value
  kSplitter,      // an operator character inside a single-quoted value
  kDropped,       // in a phrase whose double quote never closes: dropped
};

// A stretch [begin, end) of the script's bytes of one class.
struct SqlSpan {
  size_t begin = 0;
  size_t end = 0;
  SqlClass kind = SqlClass::kPlain;
  bool operator==(const SqlSpan&) const = default;
};

// The stretches of `script` that are not kPlain, in order, adjacent
// stretches of one class joined. Linear in the script's length. With
// `tokens`, also the tokens the tokenizer's passes up to its keyword
// upper-casing give (before "ORDER BY" is merged and a last ";" dropped).
std::vector<SqlSpan> ClassifySql(std::string_view script,
                                 std::vector<std::string>* tokens = nullptr);

}  // namespace qv
