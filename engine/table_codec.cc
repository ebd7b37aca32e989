// The table file codec: the header line, quote stripping, line kinds and
// record blocks. A table file is the prolog line, the header line, record
// blocks (TAB <record>, TAB TAB <field>value</field> per field, TAB
// </record>) and the closing line </table>. Values are stored as their
// bytes stand, with no escaping, so a value read back ends at its first "<".
#include <string>

#include "engine/awkline.h"
#include "engine/str_grid.h"
#include "engine/whole_number.h"
#include "platform/text.h"

namespace qv {

namespace {

void AppendJoined(std::string& out, const StringList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += ',';
    out += list.Get(i);
  }
}

// The text between the first and the second double quote; empty when the
// piece holds fewer than two.
std::string QuotedValue(const std::string& piece) {
  size_t open = piece.find('"');
  if (open == std::string::npos) return "";
  size_t close = piece.find('"', open + 1);
  if (close == std::string::npos) return "";
  return piece.substr(open + 1, close - open - 1);
}

}  // namespace

std::string TStrGrid::BuildHeaderLine() const {
  std::string line = "<table fields=\"";
  AppendJoined(line, FieldNames);
  line += "\" types=\"";
  AppendJoined(line, FieldTypes);
  bool autoinc = false;
  for (int i = 0; i < FieldTypes.Count() && !autoinc; ++i)
    autoinc = Contains(FieldTypes.Get(i), "autoinc");
  if (autoinc) {
    line += "\" lastid=\"";
    line += std::to_string(NextId);
    line += "\">";
  } else {
    line += "\">";
  }
  return line;
}

bool TStrGrid::ParseHeaderLine(const std::string& line) {
  std::string fields, types, lastid;
  bool has_lastid = false;
  tAwkline pieces(line, kBlankSet);
  for (int i = 0; i < pieces.Count(); ++i) {
    const std::string& piece = pieces.Get(i);
    std::string upper = UpperCase(piece);
    if (Contains(upper, "FIELDS")) {
      fields = QuotedValue(piece);
    } else if (Contains(upper, "TYPES")) {
      types = QuotedValue(piece);
    } else if (Contains(upper, "LASTID")) {
      lastid = QuotedValue(piece);
      has_lastid = true;
    }
  }
  tAwkline names(fields, kCommaSet);
  for (int i = 0; i < names.Count(); ++i) {
    UpperFieldNames.Add(UpperCase(names.Get(i)));
    FieldNames.Add(names.Get(i));
  }
  ColCount = names.Count();
  RowCount = 1;
  tAwkline type_names(types, kCommaSet);
  for (int i = 0; i < type_names.Count(); ++i) FieldTypes.Add(type_names.Get(i));
  if (!has_lastid) return false;
  // Computed in 64 bits: the last possible id wraps around to the lowest
  // value instead of overflowing; INSERT refuses to hand that one out.
  NextId = static_cast<int32_t>(static_cast<int64_t>(StrToInt(lastid)) + 1);
  return true;
}

std::string TStrGrid::StripQuotes(std::string_view value) {
  auto is_quote = [](char c) { return c == '\'' || c == '"'; };
  if (!value.empty() && is_quote(value.front())) value.remove_prefix(1);
  if (!value.empty() && is_quote(value.back())) value.remove_suffix(1);
  return std::string(value);
}

TStrGrid::LineKinds TStrGrid::ClassifyLine(std::string_view line) {
  LineKinds kinds;
  kinds.header = ContainsUpper(line, "<TABLE");
  kinds.record = ContainsUpper(line, "<RECORD");
  kinds.record_end = ContainsUpper(line, "</RECORD");
  kinds.closing = ContainsUpper(line, "</TABLE");
  return kinds;
}

namespace {

bool IsRecordEnd(const std::string& line) {
  return Contains(UpperCase(line), "</RECORD");
}

// The value of a field line: the text after the first ">", at most the
// line's length minus 2 long, up to its first "<"; empty without a "<".
std::string FieldValue(const std::string& line) {
  if (line.size() < 2) return "";
  size_t gt = line.find('>');
  size_t start = gt == std::string::npos ? 0 : gt + 1;
  if (start > line.size()) return "";
  std::string text = line.substr(start, line.size() - 2);
  size_t lt = text.find('<');
  return lt == std::string::npos ? "" : text.substr(0, lt);
}

}  // namespace

TStrGrid::RecordBlock TStrGrid::ReadRecordBlock(TextReader& source,
                                                std::string& line) const {
  RecordBlock block;
  block.lines.Add(line);
  // At the end of the file nothing more is read; the values still missing
  // are empty and no line is added.
  bool more = source.ReadLine(line);
  if (more) block.lines.Add(line);
  for (int i = 0; i < ColCount; ++i) {
    block.values.Add(more ? FieldValue(line) : "");
    if (more && !IsRecordEnd(line)) {
      more = source.ReadLine(line);
      if (more) block.lines.Add(line);
    }
  }
  return block;
}

void TStrGrid::WriteRecordBlock(TextWriter& target, const StringList& values) {
  target.WriteLine("\t<record>");
  for (int i = 0; i < values.Count(); ++i) {
    // A field line holds one value and no line break. A value in double
    // quotes may hold one; written as it stands it would split the field
    // line and shift the record's later values, or even add records, so
    // each CR and LF is written as a blank.
    std::string line = "\t\t<field>" + values.Get(i) + "</field>";
    for (char& c : line)
      if (c == '\r' || c == '\n') c = ' ';
    target.WriteLine(line);
  }
  target.WriteLine("\t</record>");
}

}  // namespace qv
