// Reading a table file the way a test checks it: its records as lists of
// values, whether it is whole, and the scratch files a folder holds.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qv::testing {

struct StoredTable {
  bool whole = false;  // prolog first, closing line last, every block ended
  std::vector<std::vector<std::string>> records;
};

// The records of a table file's bytes, read line by line (CR LF ends).
inline StoredTable ReadStoredTable(const std::string& bytes) {
  StoredTable table;
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return table;  // a last line without its end
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() < 3 || lines.front().rfind("<?xml", 0) != 0 ||
      lines.back() != "</table>")
    return table;
  bool in_block = false;
  for (size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "\t<record>") {
      if (in_block) return table;
      in_block = true;
      table.records.emplace_back();
    } else if (line == "\t</record>") {
      if (!in_block) return table;
      in_block = false;
    } else if (in_block && line.rfind("\t\t<field>", 0) == 0 && line.size() >= 17 &&
               line.compare(line.size() - 8, 8, "</field>") == 0) {
      table.records.back().push_back(line.substr(9, line.size() - 17));
    } else {
      return table;
    }
  }
  table.whole = !in_block;
  return table;
}

// Hidden scratch files (".<name>.<six hex digits>.tmp") in `folder`.
inline std::vector<std::string> ScratchFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name[0] == '.' &&
        name.compare(name.size() - 4, 4, ".tmp") == 0)
      found.push_back(name);
  }
  return found;
}

}  // namespace qv::testing
