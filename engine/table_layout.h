// The lines of a table file: what the engine writes, and what a reader
// looks for to know a line. The writers (CREATE TABLE, the header line and
// record block codec, INSERT's batch) write exactly these texts; the
// readers' fast paths recognise lines in exactly this layout without a
// search, and every other line by the marks below. Every line ends in
// CR LF on disk. The codec of the header line and of record blocks is
// engine/table_codec.h; the file names are engine/table_files.h.
//
//   <?xml version='1.0' encoding='ISO-8859-1'?>
//   <table fields="id,name" types="autoinc,string" lastid="0">
//   	<record>
//   		<field>0</field>
//   		<field>Ann</field>
//   	</record>
//   </table>
#pragma once

#include <string_view>

namespace qv {

inline constexpr std::string_view kLineEnd = "\r\n";

inline constexpr std::string_view kPrologLine =
    "<?xml version='1.0' encoding='ISO-8859-1'?>";
// The header line: kHeaderFieldsOpen, the field names joined by ",",
// kHeaderTypesOpen, the type names joined by ",", then either
// kHeaderLastIdOpen, the lastid in decimal and kHeaderEnd, or kHeaderEnd
// alone.
inline constexpr std::string_view kHeaderFieldsOpen = "<table fields=\"";
inline constexpr std::string_view kHeaderTypesOpen = "\" types=\"";
inline constexpr std::string_view kHeaderLastIdOpen = "\" lastid=\"";
inline constexpr std::string_view kHeaderEnd = "\">";
inline constexpr std::string_view kRecordLine = "\t<record>";
inline constexpr std::string_view kRecordEndLine = "\t</record>";
// A field line: kFieldOpen, the value, kFieldClose.
inline constexpr std::string_view kFieldOpen = "\t\t<field>";
inline constexpr std::string_view kFieldClose = "</field>";
inline constexpr std::string_view kClosingLine = "</table>";

// Lines with their line end, as they stand in the bytes of a file.
inline constexpr std::string_view kRecordLineEnded = "\t<record>\r\n";
inline constexpr std::string_view kRecordEndLineEnded = "\t</record>\r\n";
inline constexpr std::string_view kFieldCloseEnded = "</field>\r\n";
inline constexpr std::string_view kClosingLineEnded = "</table>\r\n";

// How a reader knows a line of any layout: by whether the line, a-z
// upper-cased, contains one of these texts anywhere. Each begins with
// "<", which upper-casing leaves alone. "</TABLE" does not contain
// "<TABLE", nor "</RECORD" "<RECORD", so a closing line is no header line
// and a record end line no record line.
inline constexpr std::string_view kHeaderMark = "<TABLE";
inline constexpr std::string_view kRecordMark = "<RECORD";
inline constexpr std::string_view kRecordEndMark = "</RECORD";
inline constexpr std::string_view kClosingMark = "</TABLE";

// The header line's attributes: its pieces, cut at blanks, whose a-z
// upper-cased text contains these; the value is what stands between the
// piece's first two double quotes.
inline constexpr std::string_view kFieldsAttribute = "FIELDS";
inline constexpr std::string_view kTypesAttribute = "TYPES";
inline constexpr std::string_view kLastIdAttribute = "LASTID";

namespace layout_checks {
constexpr bool Ended(std::string_view ended, std::string_view line) {
  return ended.size() == line.size() + kLineEnd.size() && ended.starts_with(line) &&
         ended.ends_with(kLineEnd);
}
static_assert(Ended(kRecordLineEnded, kRecordLine));
static_assert(Ended(kRecordEndLineEnded, kRecordEndLine));
static_assert(Ended(kClosingLineEnded, kClosingLine));
static_assert(Ended(kFieldCloseEnded, kFieldClose));
}  // namespace layout_checks

}  // namespace qv
