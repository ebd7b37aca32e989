// Table files in the stored layout, for the tests, fuzz targets and
// benchmarks that put one on disk: the prolog line, the header line, one
// block per record (a line opening the block, one line per field value, a
// line closing it) and the closing line, every line ended by CR LF.
//
// The builder knows the layout on its own rather than through the engine's
// codec, so that a change of the codec shows up as a failing test instead
// of changing what the tests expect.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv::testing {

inline const std::string kProlog = "<?xml version='1.0' encoding='ISO-8859-1'?>";

// Lines joined, each followed by CR LF.
inline std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

// Builds a table file a record at a time:
//   TableFileBuilder table(R"(<table fields="id,name" types="autoinc,string">)");
//   table.Add({"0", "Ann"});
//   std::string bytes = table.Text();
class TableFileBuilder {
 public:
  explicit TableFileBuilder(std::string_view header) : text_(Crlf({kProlog, header})) {}

  // Room for about `bytes` more, for tables of many records.
  void Reserve(std::size_t bytes) { text_.reserve(text_.size() + bytes); }

  TableFileBuilder& Add(std::initializer_list<std::string_view> values) {
    return AddRange(values.begin(), values.end());
  }
  TableFileBuilder& Add(const std::vector<std::string>& values) {
    return AddRange(values.begin(), values.end());
  }

  // The file: the lines so far and the closing line.
  std::string Text() const { return text_ + "</table>\r\n"; }

 private:
  template <typename It>
  TableFileBuilder& AddRange(It begin, It end) {
    text_ += "\t<record>\r\n";
    for (It value = begin; value != end; ++value) {
      text_ += "\t\t<field>";
      text_ += *value;
      text_ += "</field>\r\n";
    }
    text_ += "\t</record>\r\n";
    return *this;
  }

  std::string text_;
};

// A table file of `header` and records of the given values.
inline std::string TableText(std::string_view header,
                             const std::vector<std::vector<std::string>>& records) {
  TableFileBuilder table(header);
  for (const auto& record : records) table.Add(record);
  return table.Text();
}

// The people table: id autoinc, name string, age integer, three records.
inline std::string PeopleTable() {
  return TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
      {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}});
}

}  // namespace qv::testing
