// tAwkline cuts one line into fields at the characters of a separator set
// and serves them by index. It is how the engine takes any list apart:
// header attributes, column lists, value lists and AS titles.
#pragma once

#include <string_view>

#include "platform/char_set.h"
#include "platform/string_list.h"

namespace qv {

class tAwkline : public StringList {
 public:
  // Each separator ends the current field, which is kept even when empty;
  // the field after the last separator is kept only when it is not empty.
  tAwkline(std::string_view line, const CharSet& separators);

  bool IsSeparator(char c) const { return Separators.Contains(c); }

  CharSet Separators;
};

// The two separator sets in use.
inline const CharSet kBlankSet{' '};
inline const CharSet kCommaSet{','};

}  // namespace qv
