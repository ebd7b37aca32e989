// The codec of table files: the header line read into and built from a
// TableHeader, quote stripping of stored values, the kinds of a line, and
// record blocks read and written. Any unit that reads or writes a table
// file goes through these; none needs a result grid for it. The lines
// themselves are spelled in engine/table_layout.h.
//
// A header line is met before any record line, and a block is read with
// as many values as the header has field names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace qv {

class TextReader;
class TextWriter;

// What a header line says. ParseHeaderLine appends to the lists and never
// clears them: a table file holds one header line, read into a fresh value.
struct TableHeader {
  StringList names;        // the field names as spelled, in column order
  StringList upper_names;  // the same, a-z upper-cased
  StringList types;        // the type names as spelled, in order
  // The number of field names of the header line last read.
  int32_t field_count = 0;
  // lastid + 1 once a lastid has been read; left as it was by a header
  // without one.
  int32_t next_id = -1;
  bool has_lastid = false;  // whether the header line last read had a lastid
};

// Reads the header line `line` into `header` and returns whether it has a
// lastid attribute. Raises ConvertError for a lastid that is not a whole
// number, after the names, types and field count have been filled in (the
// message names `table_file`, or "the table" when it is empty), and
// InOutError, filling in nothing, for a header line that holds further
// lines ended by CR alone (a table whose lines end in CR alone).
bool ParseHeaderLine(std::string_view line, TableHeader& header,
                     std::string_view table_file = {});
// The header line (no line end) for the names, the types and, when a type
// name holds "autoinc", the lastid `next_id`.
std::string BuildHeaderLine(const StringList& names, const StringList& types,
                            int32_t next_id);
inline std::string BuildHeaderLine(const TableHeader& header) {
  return BuildHeaderLine(header.names, header.types, header.next_id);
}

// An INSERT or UPDATE value without one leading and then one trailing
// quote character, each taken only when there (the two need not match).
// The engine reads quotes by three rules, each fixed by what scripts and
// table files already hold: this one for stored values; the WHERE value
// (eval.cc) drops its last character whenever its first is a quote; a
// header attribute is the text between its first two double quotes. They
// differ on 'abc and abc' and so cannot share one.
std::string StripQuotes(std::string_view value);

// The kinds of a line, each by whether the a-z upper-cased line contains
// its mark (engine/table_layout.h); a line may be of several kinds or none.
struct LineKinds {
  bool header = false;      // contains "<TABLE"
  bool record = false;      // contains "<RECORD"
  bool record_end = false;  // contains "</RECORD"
  bool closing = false;     // contains "</TABLE"
};
LineKinds ClassifyLine(std::string_view line);

// The values of a block; the raw lines it consumed come from the form of
// ReadRecordBlock that fills kept storage.
struct RecordBlock {
  StringList values;  // always field_count of them
};
// Reads the block of `field_count` fields whose record line `line` was
// just read from `source`. On return `line` holds the last line read
// (normally the record end line). At the end of the file reading stops;
// missing values are empty.
RecordBlock ReadRecordBlock(TextReader& source, std::string& line, int field_count);
// The same read into storage the caller keeps from block to block, so a
// pass over a big table allocates nothing per line: `line` is the record
// line just read (it may be a view into the reader's buffer); `values`
// ends with field_count values; `raw`, unless null, holds the lines
// consumed joined by CR LF, so that one WriteLine of it copies the block
// as it was read.
void ReadRecordBlock(TextReader& source, std::string_view line, int field_count,
                     StringList& values, std::string* raw);
// The rest of a record block in the written layout, as `bytes` begin with
// it right after its record line: field_count field lines TAB TAB
// "<field>" value "</field>" with no "<" or LF in the value, then TAB
// "</record>", every line ended by CR LF. Returns the length of those
// lines and puts the values into `values` (field_count of them), as the
// reading of the block line by line would; returns 0, leaving `values` in
// any state, when the bytes are anything else or run out first.
size_t ReadPlainBlock(std::string_view bytes, int field_count, StringList& values);
// The same with the values as views into `bytes`, copied nowhere.
size_t ReadPlainBlock(std::string_view bytes, int field_count,
                      std::vector<std::string_view>& values);
// The same for the block at `from` in `bytes`, a view that Peek gave of
// `source` where reading stands, for one ReadPlainBlock did not find
// whole in it: a block longer than the view is peeked
// at further, the view growing until the block lies in it whole, so that
// a long value is read into the reader's buffer alone and copied nowhere.
// `bytes` is left as the last view, which the values point into.
size_t PeekPlainBlock(TextReader& source, std::string_view& bytes, size_t from,
                      int field_count, std::vector<std::string_view>& values);

// Writes one record block holding `values`, in order.
void WriteRecordBlock(TextWriter& target, const StringList& values);
// The same, built in `block`, which the caller keeps from block to block.
void WriteRecordBlock(TextWriter& target, const StringList& values, std::string& block);
// The lines WriteRecordBlock writes, joined by CR LF, without the last
// line end.
void BuildRecordBlock(const StringList& values, std::string& block);

}  // namespace qv
