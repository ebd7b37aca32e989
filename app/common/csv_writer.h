// The CSV rules both programs write by: the runner's --format csv and the
// window's Export result as CSV. RFC 4180 with LF instead of CR LF line
// ends, which is what Linux tools that read CSV expect. A field is quoted
// only when it holds a comma, a double quote, CR or LF, with its double
// quotes doubled; bytes are written as they stand.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

// Writes one row of `cells` followed by LF. A row of one empty field is
// written as "" so that it stays a row (an empty line reads as none).
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& cells);
// The same row appended to `out`, for callers that write rows in chunks.
void AppendCsvRow(std::string& out, const std::vector<std::string>& cells);
// One field of a row, quoted when it needs it. A row is its fields joined
// by commas and ended by LF, except that a row of one empty field is "".
void AppendCsvField(std::string& out, std::string_view field);
// The same field written on `out`, for one too long to copy into a chunk.
void WriteCsvField(std::ostream& out, std::string_view field);
// Whether a field is quoted: it holds a comma, a double quote, CR or LF.
bool CsvFieldNeedsQuotes(std::string_view field);

}  // namespace qv::app
