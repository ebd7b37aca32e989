/*
 * Cuts a line into list items in one pass from left to right; with the comma set, "a,,b," gives
 * "a", "" and "b".
 */
#include "engine/awkline.h"

#include <string>

namespace qv {

tAwkline::tAwkline(std::string_view line, const CharSet& separators)
    : Separators(separators) {
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (IsSeparator(line[i])) {
      Add(std::string(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (start < line.size()) Add(std::string(line.substr(start)));
}

}  // namespace qv
