// The table file codec: the header line, quote stripping, line kinds and
// record blocks, in the layout of engine/table_layout.h. Values are stored
// as their bytes stand, with no escaping, so a value read back ends at its
// first "<".
#include "engine/table_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/awkline.h"
#include "engine/cause.h"
#include "engine/table_layout.h"
#include "engine/whole_number.h"
#include "platform/byte_words.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qv {

namespace {

void AppendJoined(std::string& out, const StringList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += ',';
    out += list.Get(i);
  }
}

// Makes `values` hold `field_count` items, keeping their storage when it
// holds as many already.
void SizeValues(StringList& values, int field_count) {
  if (values.Count() == field_count) return;
  values.Clear();
  values.Reserve(field_count);
  for (int i = 0; i < field_count; ++i) values.Add(std::string());
}

// The text between the first and the second double quote; empty when the
// piece holds fewer than two. Header attributes only ever use double
// quotes, so this is not StripQuotes, which takes either kind at the ends.
std::string QuotedValue(const std::string& piece) {
  size_t open = piece.find('"');
  if (open == std::string::npos) return "";
  size_t close = piece.find('"', open + 1);
  if (close == std::string::npos) return "";
  return piece.substr(open + 1, close - open - 1);
}

}  // namespace

std::string BuildHeaderLine(const StringList& names, const StringList& types,
                            int32_t next_id) {
  // The type whose presence, lower case and anywhere in a type name, gives
  // the header its lastid.
  constexpr std::string_view kAutoinc = "autoinc";
  std::string line(kHeaderFieldsOpen);
  AppendJoined(line, names);
  line += kHeaderTypesOpen;
  AppendJoined(line, types);
  bool autoinc = false;
  for (int i = 0; i < types.Count() && !autoinc; ++i)
    autoinc = Contains(types.Get(i), kAutoinc);
  if (autoinc) {
    line += kHeaderLastIdOpen;
    line += std::to_string(next_id);
  }
  line += kHeaderEnd;
  return line;
}

bool ParseHeaderLine(std::string_view line, TableHeader& header,
                     std::string_view table_file) {
  // Lines end at LF. In a file whose lines end in CR alone the header line
  // runs on to the end of the file, every record with it: read as a header
  // it would show no record, and written back by a change it would lose
  // them all. Such a table is refused, left as it is.
  const size_t cr = line.find('\r');
  if (cr != std::string::npos && line.find('<', cr) != std::string::npos)
    throw InOutError("The table's lines end in CR alone");
  std::string fields, types, lastid;
  bool has_lastid = false;
  tAwkline pieces(line, kBlankSet);
  for (int i = 0; i < pieces.Count(); ++i) {
    const std::string& piece = pieces.Get(i);
    std::string upper = UpperCase(piece);
    if (Contains(upper, kFieldsAttribute)) {
      fields = QuotedValue(piece);
    } else if (Contains(upper, kTypesAttribute)) {
      types = QuotedValue(piece);
    } else if (Contains(upper, kLastIdAttribute)) {
      lastid = QuotedValue(piece);
      has_lastid = true;
    }
  }
  tAwkline names(fields, kCommaSet);
  for (int i = 0; i < names.Count(); ++i) {
    header.upper_names.Add(UpperCase(names.Get(i)));
    header.names.Add(names.Get(i));
  }
  header.field_count = names.Count();
  tAwkline type_names(types, kCommaSet);
  for (int i = 0; i < type_names.Count(); ++i) header.types.Add(type_names.Get(i));
  header.has_lastid = has_lastid;
  if (!has_lastid) return false;
  // Computed in 64 bits: the last possible id wraps around to the lowest
  // value instead of overflowing; INSERT refuses to hand that one out.
  int32_t last = 0;
  try {
    last = StrToInt(lastid);
  } catch (const ConvertError&) {
    throw ConvertError(
        "the header of " +
        (table_file.empty() ? std::string("the table") : std::string(table_file)) +
        " has the lastid " + Quoted(lastid) + ", which is not a whole number");
  }
  header.next_id = static_cast<int32_t>(static_cast<int64_t>(last) + 1);
  return true;
}

std::string StripQuotes(std::string_view value) {
  auto is_quote = [](char c) { return c == '\'' || c == '"'; };
  if (!value.empty() && is_quote(value.front())) value.remove_prefix(1);
  if (!value.empty() && is_quote(value.back())) value.remove_suffix(1);
  return std::string(value);
}

namespace {

// A field line in the written layout (engine/table_layout.h) with no "<"
// in its value holds no "<" but the two of its tags, so its kinds and its
// value are known without a search: the fast path of ClassifyLine and of
// reading a block. Any other line takes the general way.

// The value of `line` when it is a field line in the written layout whose
// value holds no "<"; nullopt otherwise.
std::optional<std::string_view> PlainFieldValue(std::string_view line) {
  // Nearly every line of a table is a field line in this layout, so this
  // test runs once per line: the fixed parts are compared as two loads of
  // eight bytes, TAB TAB "<field" and "</field>", plus the ">", instead of
  // a byte-by-byte comparison of seventeen bytes. The value is then
  // searched for "<" a word at a time (FindByte).
  static_assert(kFieldOpen.size() == 9 && kFieldClose.size() == 8);
  constexpr uint64_t kOpen = PackWord(kFieldOpen), kClose = PackWord(kFieldClose);
  if (line.size() < kFieldOpen.size() + kFieldClose.size()) return std::nullopt;
  const char* const end = line.data() + line.size();
  if (WordAt(line.data(), end) != kOpen || line[8] != '>' ||
      WordAt(end - 8, end) != kClose)
    return std::nullopt;
  const std::string_view value = line.substr(
      kFieldOpen.size(), line.size() - kFieldOpen.size() - kFieldClose.size());
  if (FindByte(value.data(), value.data() + value.size(), '<')) return std::nullopt;
  return value;
}

}  // namespace

LineKinds ClassifyLine(std::string_view line) {
  LineKinds kinds;
  if (line == kRecordLine) {
    kinds.record = true;
    return kinds;
  }
  if (line == kRecordEndLine) {
    kinds.record_end = true;
    return kinds;
  }
  if (PlainFieldValue(line)) return kinds;

  // The four texts all begin with "<", which upper-casing leaves alone, so
  // only the bytes after each "<" of the line need a look. The line is
  // searched for "<" eight bytes at a time (BytesEqual marks each one in a
  // word, and the marks are taken lowest first); the eight bytes after
  // each one are upper-cased together (UpperWord) and compared, masked to
  // the length of each text, with all four texts at once. One pass finds
  // every kind the line holds, without an upper-cased copy of the line and
  // without a branch on its bytes.
  constexpr uint64_t kTable = PackWord(kHeaderMark.substr(1));
  constexpr uint64_t kRecord = PackWord(kRecordMark.substr(1));
  constexpr uint64_t kEndTable = PackWord(kClosingMark.substr(1));
  constexpr uint64_t kEndRecord = PackWord(kRecordEndMark.substr(1));
  constexpr uint64_t kTableMask = FirstBytes(int(kHeaderMark.size()) - 1);
  constexpr uint64_t kRecordMask = FirstBytes(int(kRecordMark.size()) - 1);
  constexpr uint64_t kEndTableMask = FirstBytes(int(kClosingMark.size()) - 1);
  constexpr uint64_t kEndRecordMask = FirstBytes(int(kRecordEndMark.size()) - 1);
  bool header = false, record = false, record_end = false, closing = false;
  const char* const end = line.data() + line.size();
  for (const char* w = line.data(); w < end; w += 8) {
    for (uint64_t marks = BytesEqual(WordAt(w, end), '<'); marks; marks &= marks - 1) {
      const char* after = w + (__builtin_ctzll(marks) >> 3) + 1;
      const uint64_t word = UpperWord(WordAt(after, end));
      header |= (word & kTableMask) == kTable;
      record |= (word & kRecordMask) == kRecord;
      closing |= (word & kEndTableMask) == kEndTable;
      record_end |= (word & kEndRecordMask) == kEndRecord;
    }
  }
  kinds.header = header;
  kinds.record = record;
  kinds.record_end = record_end;
  kinds.closing = closing;
  return kinds;
}

namespace {

// Whether "</RECORD" (a-z upper-cased) begins at one of the "<" of
// [from, to); the text may run on past `to`, up to `end`. Searched as in
// ClassifyLine: the "<" are found a word at a time, and the seven bytes
// after each are upper-cased in one word and compared at once.
bool EndRecordAt(const char* from, const char* to, const char* end) {
  constexpr uint64_t kEndRecord = PackWord(kRecordEndMark.substr(1));
  constexpr uint64_t kMask = FirstBytes(int(kRecordEndMark.size()) - 1);
  // WordAt fills past `to` with zeros, which are no "<".
  for (const char* w = from; w < to; w += 8)
    for (uint64_t marks = BytesEqual(WordAt(w, to), '<'); marks; marks &= marks - 1) {
      const char* after = w + (__builtin_ctzll(marks) >> 3) + 1;
      if ((UpperWord(WordAt(after, end)) & kMask) == kEndRecord) return true;
    }
  return false;
}

// What a block reads from each of its field lines: the value, and whether
// the line is the record end line (contains "</RECORD" upper-cased).
struct FieldLine {
  std::string_view value;
  bool record_end = false;
};

// The value is the text after the first ">", at most the line's length
// minus 2 long, up to its first "<"; empty without a "<". Finding it
// shows where the line's "<" can be: before the first ">", and from the
// value's end on. Only those stretches are searched for "</RECORD", so
// each byte of the line is looked at about once.
FieldLine ScanFieldLine(std::string_view line) {
  if (const std::optional<std::string_view> plain = PlainFieldValue(line)) {
    FieldLine field;
    field.value = *plain;
    return field;
  }
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* const gt = FindByte(begin, end, '>');
  const char* const start = gt ? gt + 1 : begin;
  const size_t offset = size_t(start - begin);
  const size_t length =
      line.size() < 2 ? 0 : std::min(line.size() - 2, line.size() - offset);
  const char* const text_end = start + length;
  const char* const lt = FindByte(start, text_end, '<');
  FieldLine field;
  if (lt) field.value = std::string_view(start, size_t(lt - start));
  field.record_end = EndRecordAt(begin, gt ? gt : begin, end) ||
                     EndRecordAt(lt ? lt : text_end, end, end);
  return field;
}

// Reads the rest of the block whose record line `line` is, handing each
// value to sink.Value(index, value) and each line consumed to
// sink.Line(line); both forms of ReadRecordBlock share it. `line` is
// handed on before anything is read, so it may be a view into the
// reader's buffer. The last line read goes to `last` unless it is null.
template <typename Sink>
void ReadBlock(TextReader& source, std::string_view line, std::string* last,
               int col_count, Sink& sink) {
  sink.Line(line);
  // The lines after the record line are looked at in the reader's buffer,
  // each only until the next is read; the last one is copied to `line`.
  // At the end of the file nothing more is read; the values still missing
  // are empty, no line is added, and `line` is left empty.
  std::string_view current;
  bool more = source.ReadLine(current);
  if (more) sink.Line(current);
  for (int i = 0; i < col_count; ++i) {
    if (!more) {
      sink.Value(i, std::string_view());
      continue;
    }
    const FieldLine field = ScanFieldLine(current);
    sink.Value(i, field.value);
    if (!field.record_end) {
      more = source.ReadLine(current);
      if (more) sink.Line(current);
    }
  }
  if (!last) return;
  if (more)
    last->assign(current);
  else
    last->clear();
}

}  // namespace

RecordBlock ReadRecordBlock(TextReader& source, std::string& line, int field_count) {
  // The values are read straight into the block that is returned: a
  // string list has no move, and a copy would hold a long value twice.
  RecordBlock block;
  struct ToLists {
    StringList& values;
    void Value(int, std::string_view value) { values.Add(std::string(value)); }
    void Line(std::string_view) {}
  } sink{block.values};
  block.values.Reserve(field_count);
  ReadBlock(source, line, &line, field_count, sink);
  return block;
}

void ReadRecordBlock(TextReader& source, std::string_view line, int field_count,
                     StringList& values, std::string* raw) {
  // The lists keep their storage from block to block: a value replaces the
  // one before it in place, and the raw lines are one text.
  struct Reuse {
    StringList& values;
    std::string* raw;
    bool first = true;
    Reuse(StringList& v, std::string* r) : values(v), raw(r) {}
    void Value(int index, std::string_view value) { values.PutInPlace(index, value); }
    void Line(std::string_view l) {
      if (!raw) return;
      if (!first) raw->append(kLineEnd);
      raw->append(l);
      first = false;
    }
  } sink(values, raw);
  SizeValues(values, field_count);
  if (raw) raw->clear();
  ReadBlock(source, line, nullptr, field_count, sink);
}

namespace {

// The scan both forms of ReadPlainBlock share: hands each value to
// put(index, value), a view into `bytes`, and returns the length of the
// lines, or 0 when they are not a plain block of `col_count` fields.
// `short_of_bytes`, unless null, is set when the bytes ran out before
// they could tell, and the block may still be one once more of it is read.
template <typename Put>
size_t ScanPlainBlock(std::string_view bytes, int col_count, Put&& put,
                      bool* short_of_bytes = nullptr) {
  auto cut = [short_of_bytes] {
    if (short_of_bytes) *short_of_bytes = true;
    return size_t{0};
  };
  // Each line is checked where it is, the fixed parts as words (TAB TAB
  // "<field", then ">", "</field>", CR LF), and its value found with one
  // search, a word at a time, for the first "<" or LF: the value's end,
  // where "</field>" must follow, or a line that is no plain field line.
  constexpr uint64_t kOpen = PackWord(kFieldOpen), kClose = PackWord(kFieldClose);
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  for (int i = 0; i < col_count; ++i) {
    if (end - p < 19) return cut();
    if (WordAt(p, end) != kOpen || p[8] != '>') return 0;
    const char* const value = p + 9;
    const char* q = value;
    for (;; q += 8) {
      if (q >= end) return cut();
      uint64_t marks = 0;
      const uint64_t word = WordAt(q, end);
      marks = BytesEqual(word, '<') | BytesEqual(word, '\n');
      if (end - q < 8) marks &= FirstBytes(int(end - q)) & kByteHighs;
      if (marks) {
        q += __builtin_ctzll(marks) >> 3;
        break;
      }
    }
    if (end - q < 10) return cut();
    if (WordAt(q, end) != kClose || q[8] != '\r' || q[9] != '\n') return 0;
    put(i, std::string_view(value, size_t(q - value)));
    p = q + 10;
  }
  constexpr std::string_view kEnd = kRecordEndLineEnded;
  if (size_t(end - p) < kEnd.size()) return cut();
  if (std::string_view(p, kEnd.size()) != kEnd) return 0;
  return size_t(p + kEnd.size() - bytes.data());
}

}  // namespace

size_t ReadPlainBlock(std::string_view bytes, int field_count, StringList& values) {
  SizeValues(values, field_count);
  return ScanPlainBlock(bytes, field_count, [&values](int i, std::string_view value) {
    values.PutInPlace(i, value);
  });
}

size_t ReadPlainBlock(std::string_view bytes, int field_count,
                      std::vector<std::string_view>& values) {
  values.resize(size_t(field_count));
  return ScanPlainBlock(bytes, field_count, [&values](int i, std::string_view value) {
    values[size_t(i)] = value;
  });
}

size_t PeekPlainBlock(TextReader& source, std::string_view& bytes, size_t from,
                      int field_count, std::vector<std::string_view>& values) {
  values.resize(size_t(field_count));
  auto put = [&values](int i, std::string_view value) { values[size_t(i)] = value; };
  for (;;) {
    bool short_of_bytes = false;
    const size_t length =
        ScanPlainBlock(bytes.substr(from), field_count, put, &short_of_bytes);
    if (length || !short_of_bytes) return length;
    // A long block: twice the bytes, until it is whole or the file ends.
    const size_t had = bytes.size();
    source.Peek(bytes, had * 2);
    if (bytes.size() <= had) return 0;
  }
}

void WriteRecordBlock(TextWriter& target, const StringList& values) {
  std::string block;
  WriteRecordBlock(target, values, block);
}

void WriteRecordBlock(TextWriter& target, const StringList& values, std::string& block) {
  // The whole block is one text of CR LF separated lines, written with one
  // WriteLine: the same bytes as a line at a time.
  BuildRecordBlock(values, block);
  target.WriteLine(block);
}

void BuildRecordBlock(const StringList& values, std::string& block) {
  block.assign(kRecordLineEnded);
  for (int i = 0; i < values.Count(); ++i) {
    // A field line holds one value and no line break. A value in double
    // quotes may hold one; written as it stands it would split the field
    // line and shift the record's later values, or even add records, so
    // each LF, and a CR right before it, is written as a blank. A CR alone
    // ends no line when read, so a value keeps it: a value read from the
    // table may hold one, and a change must write it back as it was.
    block.append(kFieldOpen);
    const size_t from = block.size();
    block.append(values.Get(i));
    for (size_t k = from; k < block.size(); ++k)
      if (block[k] == '\n' ||
          (block[k] == '\r' && k + 1 < block.size() && block[k + 1] == '\n'))
        block[k] = ' ';
    block.append(kFieldClose);
    block.append(kLineEnd);
  }
  block.append(kRecordEndLine);
}

}  // namespace qv
