// The lines a merge of two versions of a table writes around what it
// could not settle, in the form version control tools and editors know:
//
//   <<<<<<< ours (id 3: name, city changed on both sides)
//   	<record> ... our block ... </record>
//   =======
//   	<record> ... their block ... </record>
//   >>>>>>> theirs
//
// None of these lines holds a mark of engine/table_layout.h, so every
// reader passes over them as it passes over any other line: SELECT ignores
// them and every change copies them through, and a table that holds them
// stays readable and changeable while a person resolves it.
#pragma once

#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kMarkerOurs = "<<<<<<< ours";
inline constexpr std::string_view kMarkerBetween = "=======";
inline constexpr std::string_view kMarkerTheirs = ">>>>>>> theirs";

// Whether `line` is a conflict marker line: it begins with seven "<",
// "|" or ">" and a blank or ends there, or it is seven "=" alone.
inline bool IsMergeMarkerLine(std::string_view line) {
  if (line == kMarkerBetween) return true;
  if (line.size() < 7) return false;
  const char c = line[0];
  if (c != '<' && c != '>' && c != '|') return false;
  if (line.substr(0, 7).find_first_not_of(c) != std::string_view::npos) return false;
  return line.size() == 7 || line[7] == ' ';
}

// `text` fit to stand in a marker or note line of a table file: a "<",
// which could make a reader take the line for one of the table's own, and
// a CR or LF, which would end the line, become "?".
inline std::string MarkerText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '<' || c == '\r' || c == '\n') c = '?';
  return out;
}

}  // namespace qv
