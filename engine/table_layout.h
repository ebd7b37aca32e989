// The fixed lines of a table file as the engine writes them, shared by the
// writers (CREATE TABLE, the record block writer) and by the reader's fast
// path, which recognises lines in exactly this layout without a search.
// Every line ends in CR LF on disk. The header line has a codec of its own
// (TStrGrid::BuildHeaderLine, ParseHeaderLine).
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

inline constexpr std::string_view kPrologLine =
    "<?xml version='1.0' encoding='ISO-8859-1'?>";
inline constexpr std::string_view kRecordLine = "\t<record>";
inline constexpr std::string_view kRecordEndLine = "\t</record>";
// A field line: kFieldOpen, the value, kFieldClose.
inline constexpr std::string_view kFieldOpen = "\t\t<field>";
inline constexpr std::string_view kFieldClose = "</field>";
inline constexpr std::string_view kClosingLine = "</table>";

}  // namespace qv
