// SELECT: one forward pass over a table file. The first header line fixes
// the result columns and the WHERE condition; each record block among the
// first 500 of the file that qualifies becomes one data row, and the pass
// ends with the 500th block, since nothing after it can reach the result. Afterwards the
// rows may be sorted by one result column (ORDER BY) and the columns given new titles
// (AS). DISTINCT is accepted and does nothing. SELECT never writes.
//
// The runner has glued comma lists into one token and dropped parentheses,
// so token 1 is "*" or the whole column list, and the other clauses are
// found by their keyword tokens.
#include <algorithm>
#include <exception>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/awkline.h"
#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "engine/whole_number.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

namespace {

// Only this many record blocks, counted from the start of the file, can
// give rows; the pass stops after the last of them.
constexpr int32_t kRecordBlockLimit = 500;

// The sort column's field and type name, for the reasons the row comparer
// gives; set with OrderFieldType.
std::string order_field;
std::string order_type;

// ORDER BY sort kinds, from the sort column's type name.
enum OrderType : uint8_t {
  kOrderBoolean = 0,
  kOrderDateTime = 1,
  kOrderFloat = 2,
  kOrderWholeNumber = 3,
  kOrderText = 4,
  kOrderUnknown = 5,  // every other type name
};

bool AnyTokenContains(const StringList& tokens, std::string_view text) {
  for (int i = 0; i < tokens.Count(); ++i)
    if (Contains(tokens.Get(i), text)) return true;
  return false;
}

// A stable bottom-up merge sort of row numbers. Unlike the standard sorts
// it stays well defined when the comparer is inconsistent, as it is when
// some values of a number column are no whole numbers and so compare equal
// to every other value.
template <typename Less>
void StableMergeSort(std::vector<int>& items, Less less) {
  const size_t n = items.size();
  std::vector<int> merged(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n);
      const size_t hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      // The left run wins ties, which keeps equal rows in file order.
      while (i < mid && j < hi)
        merged[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
      while (i < mid) merged[k++] = items[i++];
      while (j < hi) merged[k++] = items[j++];
    }
    items.swap(merged);
  }
}

}  // namespace

void TStrGrid::ExecSelect() {
  TLogFile& log = CurrentLog();
  Parser.Use(1);
  UseCondition();
  try {
    if (TableFile.empty()) throw InOutError(NoSuchTable(GivenTable, DataBasePath));
    {
      // Closed on every path when this scope ends.
      TextReader source(DataBasePath + TableFile);
      RecordCounter = 0;
      // Most lines are only classified: they are looked at in the
      // reader's buffer, and copied only when a step takes them.
      // Only the first header line counts: a later line that looks like
      // one (a stored value holding "<table" on a line of its own) would
      // otherwise make the columns anew and the rows lose their titles.
      std::string_view view;
      std::string line;
      bool header_seen = false;
      while (RecordCounter < kRecordBlockLimit && source.ReadLine(view)) {
        const LineKinds kinds = ClassifyLine(view);
        if (kinds.header && !header_seen) {
          header_seen = true;
          line.assign(view);
          ProjectHeader(line);
        } else if (kinds.record) {
          ++RecordCounter;
          line.assign(view);
          ProjectRecord(source, line);
        }
      }
      // The pass ends with the 500th block; one line further tells
      // whether more record blocks follow that the result leaves out.
      if (RecordCounter == kRecordBlockLimit && source.ReadLine(view) &&
          ClassifyLine(view).record)
        NoteRecordsLeftOut();
    }
    ColCount = ResultColumnCount;
    ResultTypes.Clear();
    for (int j = 0; j < ResultColumnCount; ++j) {
      const std::optional<int> field = SelectAll ? std::optional<int>(j) : Columns.Get(j);
      ResultTypes.Add(field && *field < FieldTypes.Count() ? FieldTypes.Get(*field) : "");
    }
    // DISTINCT (a token containing it) is accepted: duplicate rows stay.
    if (AnyTokenContains(Parser, "ORDER BY")) SortRows();
    if (Parser.IndexOf("AS") >= 0) RenameColumns();
  } catch (const std::exception& e) {
    log.LogError(msg::kUnknownWord, e.what());
  }
  // LastError is cleared only when a run begins, so an error reported by
  // an earlier statement of the run also ends this one as a message grid.
  if (log.LastError.empty())
    log.Add(msg::kSuccess);
  else
    SetMessage(log.LastError);
}

void TStrGrid::NoteRecordsLeftOut() {
  const std::string limit = std::to_string(kRecordBlockLimit);
  NoteReasons.push_back(Where ? "SELECT tests only the first " + limit + " records of " +
                                    TableFile + "; later records may match"
                              : "SELECT shows only the first " + limit + " records of " +
                                    TableFile + "; later records are left out");
}

void TStrGrid::ProjectHeader(const std::string& line) {
  ParseHeaderLine(line);  // a lastid that is no whole number fails the statement
  SelectAll = Parser.Get(1) == "*";
  if (SelectAll) {
    ResultColumnCount = ColCount;
    for (int i = 0; i < FieldNames.Count(); ++i) StringList::Add(FieldNames.Get(i));
  } else {
    // A listed name without a field ends the titles here; the statement
    // goes on, and fails at the first record that qualifies.
    try {
      tAwkline names(Parser.Get(1), kCommaSet);
      ResultColumnCount = names.Count();
      // A later field overwrites an earlier one of the same name: each
      // name upper-cased keeps the last field that has it.
      std::unordered_map<std::string, int> last_field;
      last_field.reserve(static_cast<size_t>(FieldNames.Count()));
      for (int i = 0; i < FieldNames.Count(); ++i) last_field[UpperFieldNames.Get(i)] = i;
      for (int j = 0; j < names.Count(); ++j) {
        const auto field = last_field.find(UpperCase(names.Get(j)));
        if (field != last_field.end()) Columns.Set(j, field->second);
      }
      // Titles are spelled as the table spells them.
      for (int j = 0; j < names.Count(); ++j) {
        const std::optional<int> field = Columns.Get(j);
        if (!field)
          throw ListIndexError(NoSuchField(TableFile, names.Get(j), FieldNames));
        StringList::Add(FieldNames.Get(*field));
      }
    } catch (const std::exception& e) {
      CurrentLog().LogError(msg::kInSelect, e.what());
    }
  }
  Where = BuildCondition();
}

void TStrGrid::ProjectRecord(TextReader& source, std::string& line) {
  RecordBlock block = ReadRecordBlock(source, line);
  if (!RecordMatches(block.values)) return;
  // The block is this row's own: its values move into the cells, so that
  // a long value is held once. A field listed more than once is copied
  // until its last mention.
  if (SelectAll) {
    for (int j = 0; j < ResultColumnCount; ++j) StringList::Add(block.values.Take(j));
    ++RowCount;
    return;
  }
  std::vector<int> mentions(static_cast<size_t>(block.values.Count()), 0);
  for (int j = 0; j < ResultColumnCount; ++j)
    if (const std::optional<int> field = Columns.Get(j)) ++mentions[size_t(*field)];
  for (int j = 0; j < ResultColumnCount; ++j) {
    const std::optional<int> field = Columns.Get(j);
    if (!field) {
      // The header step met this name first and said why.
      tAwkline names(Parser.Get(1), kCommaSet);
      throw ListIndexError(NoSuchField(TableFile, names.Get(j), FieldNames));
    }
    if (--mentions[size_t(*field)] == 0)
      StringList::Add(block.values.Take(*field));
    else
      StringList::Add(block.values.Get(*field));
  }
  ++RowCount;
}

void TStrGrid::SortRows() {
  TLogFile& log = CurrentLog();
  OrderColumn = -1;
  // The merged token is looked for exactly; when "ORDER BY" only stood
  // inside another token, token 0 is taken as the sort column.
  int k = 0;
  for (int i = 0; i < Parser.Count(); ++i)
    if (Parser.Get(i) == "ORDER BY") {
      k = i + 1;
      break;
    }
  if (k >= Parser.Count()) {
    log.LogError(msg::kMissedOrderParam, "nothing follows ORDER BY");
    return;
  }
  Parser.Use(k - 1);
  Parser.Use(k);
  // ASC asks for the order the sort gives anyway.
  if (k + 1 < Parser.Count() && Parser.Get(k + 1) == "ASC") Parser.Use(k + 1);
  // The sort column is found among the result titles, before AS renames.
  for (int j = 0; j < ColCount; ++j)
    if (SameText(Cell(j, 0), Parser.Get(k))) {
      OrderColumn = j;
      break;
    }
  if (OrderColumn == -1) {
    StringList titles;
    for (int j = 0; j < ColCount; ++j) titles.Add(Cell(j, 0));
    log.LogError(msg::kBadOrderParam, Quoted(Parser.Get(k)) +
                                          " after ORDER BY is no column of the result "
                                          "(columns: " +
                                          JoinedList(titles) + ")");
    return;
  }
  ResolveOrderType();

  StringList header;
  for (int j = 0; j < ColCount; ++j) header.Add(Cell(j, 0));
  std::vector<StringList> rows;
  rows.reserve(RowCount > 1 ? RowCount - 1 : 0);
  for (int r = 1; r < RowCount; ++r) {
    StringList row;
    for (int j = 0; j < ColCount; ++j) row.Add(Cell(j, r));
    rows.push_back(std::move(row));
  }
  // Rows that compare equal keep their file order.
  std::vector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  StableMergeSort(order,
                  [&rows](int a, int b) { return CompareRows(rows[a], rows[b]) < 0; });

  Clear();
  for (int j = 0; j < header.Count(); ++j) StringList::Add(header.Get(j));
  for (int r : order)
    for (int j = 0; j < rows[r].Count(); ++j) StringList::Add(rows[r].Get(j));
}

void TStrGrid::ResolveOrderType() {
  const std::string& title = Cell(OrderColumn, 0);
  int field = -1;
  for (int i = 0; i < FieldNames.Count(); ++i)
    if (SameText(FieldNames.Get(i), title)) {
      field = i;
      break;
    }
  const std::string not_a_field =
      "the result column " + Quoted(title) + " is no field of " + std::string(TableFile);
  if (field < 0) CurrentLog().LogError(msg::kOrderTypeNotFound, not_a_field);
  // Fails for field -1, and for a table with fewer type names than fields.
  if (field < 0) throw ListIndexError(not_a_field);
  if (field >= FieldTypes.Count())
    throw ListIndexError(title + " has no type in the header of " + TableFile);
  order_field = title;
  order_type = FieldTypes.Get(field);
  const std::string type = UpperCase(FieldTypes.Get(field));
  if (type == "AUTOINC" || type == "INTEGER")
    OrderFieldType = kOrderWholeNumber;
  else if (type == "BOOLEAN")
    OrderFieldType = kOrderBoolean;
  else if (type == "DATETIME")
    OrderFieldType = kOrderDateTime;
  else if (type == "FLOAT")
    OrderFieldType = kOrderFloat;
  else if (type == "STRING")
    OrderFieldType = kOrderText;
  else
    OrderFieldType = kOrderUnknown;
}

void TStrGrid::RenameColumns() {
  const int as = Parser.IndexOf("AS");
  // AS as the last token fails the statement here.
  if (as + 1 >= Parser.Count()) throw ListIndexError("nothing follows AS");
  Parser.Use(as);
  Parser.Use(as + 1);
  tAwkline titles(Parser.Get(as + 1), kCommaSet);
  // Titles beyond the last column are ignored.
  for (int i = 0; i < titles.Count() && i < ColCount; ++i) Put(i, titles.Get(i));
}

// Reports its own failures, once per comparison, and then counts the two
// rows as equal; nothing leaves it.
int32_t TStrGrid::CompareRows(const StringList& a, const StringList& b) {
  try {
    switch (OrderFieldType) {
      case kOrderBoolean:
      case kOrderDateTime:
      case kOrderFloat:
        return 0;
      case kOrderWholeNumber: {
        const int32_t x = StrToInt(a.Get(OrderColumn));
        const int32_t y = StrToInt(b.Get(OrderColumn));
        return x > y ? 1 : (x < y ? -1 : 0);
      }
      case kOrderText:
        return CompareTextIgnoringCase(a.Get(OrderColumn), b.Get(OrderColumn));
      default:
        CurrentLog().LogError(msg::kUnknownOrderType,
                              "ORDER BY cannot sort " + order_field +
                                  ", a field of type " + Quoted(order_type));
        return 0;
    }
  } catch (const std::exception& e) {
    CurrentLog().LogError(msg::kDataType, std::string(e.what()) +
                                              AndFieldIsOfType(order_field, order_type));
    return 0;
  }
}

}  // namespace qv

namespace qv {
int32_t OrderColumn = -1;
uint8_t OrderFieldType = 0;
}  // namespace qv
