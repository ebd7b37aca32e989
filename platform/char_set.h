// A set of 8-bit character codes, as used for token blanks, operator
// delimiters and field separators.
#pragma once

#include <bitset>
#include <initializer_list>
#include <string_view>

namespace qv {

class CharSet {
 public:
  CharSet() = default;
  CharSet(std::initializer_list<unsigned char> members) {
    for (unsigned char c : members) Include(c);
  }
  // Every byte of `members` becomes a member.
  static CharSet Of(std::string_view members) {
    CharSet set;
    for (char c : members) set.Include(static_cast<unsigned char>(c));
    return set;
  }

  void Include(unsigned char c) { bits_.set(c); }
  bool Contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }
  bool Empty() const { return bits_.none(); }
  bool operator==(const CharSet&) const = default;

 private:
  std::bitset<256> bits_;
};

}  // namespace qv
