// INSERT: adds one record block just before the closing line of a table
// file, through the rewrite pass. When the first field is auto-increment
// it takes the next id, the header is written back with that id as its
// lastid, and the statement's result is the id.
//
// The runner has glued each comma list into one token and dropped the
// parentheses, so the statement is read by position: token 3 is either
// VALUES (values by field position in token 4) or the listed columns,
// whose values are token 5.
#include <climits>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/append_clone.h"
#include "engine/append_point.h"
#include "engine/awkline.h"
#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "engine/table_files.h"
#include "engine/table_layout.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

namespace {

bool FirstFieldIsAutoinc(const StringList& types) {
  return !types.Empty() && UpperCase(types.Get(0)) == "AUTOINC";
}

// "VALUES gives 2 values for the 3 fields of people (name, city, age)".
std::string ValuesForFields(int values, const StringList& fields,
                            std::string_view table) {
  return "VALUES gives " + std::to_string(values) + (values == 1 ? " value" : " values") +
         " for the " + std::to_string(fields.Count()) + " fields of " +
         std::string(table) + " (" + JoinedList(fields) + ")";
}

}  // namespace

void TStrGrid::ExecInsert() {
  if (RefuseValue(InsertValueFault())) return;
  TLogFile& log = CurrentLog();
  bool written = false;
  try {
    // The header written back names the id the new record gets.
    const auto header_step = [this](std::string_view header) {
      std::string line(header);
      if (ParseHeaderLine(line)) {
        // Past the largest id the count would wrap to a negative id that
        // later inserts hand out again; the insert fails.
        if (NextId == INT32_MIN)
          throw ConvertError("no id is left for the auto-increment field of " +
                             TableFile);
        line = BuildHeaderLine();
      }
      InsertValuesStep();
      return line;
    };
    AppendSteps append;
    append.header = header_step;
    append.blocks = [this](TextWriter& out) {
      StringList record;
      NewRecordValues(record);
      std::string block;
      BuildRecordBlock(record, block);
      block += kLineEnd;
      out.WriteRaw(block);
      return BlocksStayWritten(block);
    };
    // Where the pass stands: the header line, and the closing line before
    // which the new record goes (see AppendPoint).
    AppendPoint point;
    written = RewritePass(
        [&](std::string_view line, TextReader& source, TextWriter& target) {
          return point.Handle(
              line, source, target,
              [&](std::string_view header, TextReader&, TextWriter& out) {
                out.WriteLine(header_step(header));
              },
              [this](TextWriter& out) {
                StringList record;
                NewRecordValues(record);
                WriteRecordBlock(out, record);
              });
        },
        // Without a closing line the record would be written nowhere while
        // the id was handed out: the table is left as it was.
        [&] {
          if (!point.Reached()) throw InOutError("The table has no closing line");
        },
        &append);
  } catch (const std::exception& e) {
    log.LogError(msg::kFindingTable, e.what());
    written = false;
  }
  if (written) Changes.added = 1;
  SetMessage(written ? InsertResult() : log.LastError);
}

void TStrGrid::NewRecordValues(StringList& record) const {
  for (int k = 0; k < ColCount; ++k) {
    if (k == 0 && FirstFieldIsAutoinc(FieldTypes))
      record.Add(std::to_string(NextId));
    else
      record.Add(ValueFor(k));
  }
}

std::string TStrGrid::InsertResult() const {
  if (FirstFieldIsAutoinc(FieldTypes)) return std::to_string(NextId);
  const TLogFile& log = CurrentLog();
  return log.LastError.empty() ? msg::kSuccess : log.LastError;
}

std::string TStrGrid::ValueFor(int index) const {
  for (int p = ValueList.Count() - 1; p >= 0; --p)
    if (Columns.Get(p).value_or(0) == index) return ValueList.Get(p);
  return "";
}

void TStrGrid::InsertValuesStep() {
  // A missing token or piece ends the step; what was gathered so far is
  // kept and the record is still written.
  try {
    ReadInsertValues();
  } catch (const std::exception& e) {
    CurrentLog().LogError(msg::kDefinitionOfValues, e.what());
  }
}

void TStrGrid::ReadInsertValues() {
  // INSERT, INTO, the table, then VALUES and the values, or the column
  // list, VALUES and the values.
  const auto needs = [this](int position) {
    if (position >= Parser.Count())
      throw ListIndexError("the statement ends before its values");
  };
  needs(3);
  const std::string& columns = Parser.Get(3);
  Parser.Use(3);
  Parser.Use(4);
  if (columns == "VALUES") {
    needs(4);
    tAwkline pieces(Parser.Get(4), kCommaSet);
    for (int i = 0; i < FieldNames.Count(); ++i) {
      if (i >= pieces.Count())
        throw ListIndexError(ValuesForFields(pieces.Count(), FieldNames, TableFile));
      ValueList.Add(StripQuotes(pieces.Get(i)));
      Columns.Set(i, i);
    }
    if (pieces.Count() > FieldNames.Count()) NoteExtraValues(pieces);
  } else {
    tAwkline names(columns, kCommaSet);
    for (int i = 0; i < FieldNames.Count(); ++i)
      for (int j = 0; j < names.Count(); ++j)
        if (SameText(FieldNames.Get(i), names.Get(j))) Columns.Set(j, i);
    needs(5);
    Parser.Use(5);
    tAwkline values(Parser.Get(5), kCommaSet);
    for (int p = 0; p < values.Count(); ++p) ValueList.Add(StripQuotes(values.Get(p)));
    // Most statements give one value for each listed field, each a field
    // of its own; only the others are looked at further.
    bool placed = values.Count() == names.Count();
    for (int j = 0; placed && j < names.Count(); ++j) {
      const std::optional<int> field = Columns.Get(j);
      placed = field && !(*field == 0 && FirstFieldIsAutoinc(FieldTypes));
      for (int k = 0; placed && k < j; ++k) placed = Columns.Get(k) != field;
    }
    if (!placed) NoteListedValues(names);
  }
}

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t k = 0; k < items.size(); ++k) {
    if (k) text += k + 1 == items.size() ? " and " : ", ";
    text += items[k];
  }
  return text;
}

// "a is dropped", "a and b are dropped".
std::string ListedAre(const std::vector<std::string>& items, std::string_view what) {
  return Listed(items) + (items.size() == 1 ? " is " : " are ") + std::string(what);
}

}  // namespace

void TStrGrid::NoteExtraValues(const StringList& pieces) {
  std::vector<std::string> dropped;
  for (int p = FieldNames.Count(); p < pieces.Count(); ++p)
    dropped.push_back(Quoted(StripQuotes(pieces.Get(p))));
  NoteReasons.push_back(
      ValuesForFields(pieces.Count(), FieldNames, TableNameOf(TableFile)) + ": " +
      ListedAre(dropped, "dropped"));
}

// A value goes to the field its place in the list names; a place with no
// field of the table (a name the table lacks, or no name at all) sends it
// to the first field, and of several values for one field the last wins.
// The note says where each value went that did not go where it was listed.
void TStrGrid::NoteListedValues(const StringList& names) {
  const bool autoinc = FirstFieldIsAutoinc(FieldTypes);
  const std::string_view table = TableNameOf(TableFile);
  std::string head;
  const int values = ValueList.Count();
  if (values != names.Count()) head = ValuesForFields(values, names, table);
  std::vector<std::string> unknown;
  for (int j = 0; j < names.Count(); ++j)
    if (!Columns.Get(j)) unknown.push_back(Quoted(names.Get(j)));
  if (!unknown.empty()) {
    if (!head.empty()) head += ", and ";
    head += std::string(table) + " has no field " + Listed(unknown) +
            " (fields: " + JoinedList(FieldNames) + ")";
  }
  std::vector<std::string> dropped, moved, empty;
  for (int p = 0; p < values; ++p) {
    const int field = Columns.Get(p).value_or(0);
    // Of several values for one field the last is stored.
    bool wins = true;
    for (int q = p + 1; q < values && wins; ++q)
      wins = Columns.Get(q).value_or(0) != field;
    const std::string value = Quoted(ValueList.Get(p));
    if (!wins || field >= FieldNames.Count() || (field == 0 && autoinc))
      dropped.push_back(value);
    else if (!Columns.Get(p))
      moved.push_back(value + " goes to " + FieldNames.Get(field));
  }
  for (int j = values; j < names.Count(); ++j)
    if (Columns.Get(j)) empty.push_back(FieldNames.Get(*Columns.Get(j)));
  if (head.empty() && dropped.empty() && moved.empty()) return;
  std::vector<std::string> details;
  if (!empty.empty()) details.push_back(ListedAre(empty, "left empty"));
  if (!dropped.empty()) details.push_back(ListedAre(dropped, "dropped"));
  for (const std::string& m : moved) details.push_back(m);
  if (head.empty()) head = "values of INSERT";
  NoteReasons.push_back(details.empty() ? head : head + ": " + Listed(details));
}

}  // namespace qv
