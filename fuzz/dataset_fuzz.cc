// libFuzzer target for a whole run through the dataset component, as the
// workbench window makes it: each input is the script of one run against
// a database folder put back to the same seeded tables before every input
// (see sandbox.h). The run opens the dataset, walks the records as a data
// grid does (forwards from the first, then backwards from the last,
// reading every field, then to each record by its bookmark and by its
// number), reads the log and the last error, closes, and
// undoes the run's change when it left one.
//
// When the input holds the byte 0x01, the bytes before it become one more
// table file, fuzz.xml, and only the bytes after it are the script; so the
// table file codec meets arbitrary files as well as arbitrary scripts.
//
// Faults, each an abort (besides crashes, sanitizer reports, leaks and
// hangs):
// - an exception escapes the open, other than the refusal of a result
//   whose field names are empty or repeated, which the open passes on by
//   design (and which must leave the dataset closed);
// - an exception escapes the walk, the close or the undo;
// - a field is not as wide as the longer of its name and its longest
//   value, the walk meets another number of records than RecordCount, a
//   record shows another RecNo than its place, a field reads back other
//   than its cell of the result grid (up to a NUL byte, where a field
//   slot ends), or a long value of long.xml comes back with other bytes;
// - anything outside the database folder is created, changed or removed
//   (the log file included: it is written once, when the dataset is made),
//   or the current directory changes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/quorvane.h"
#include "engine/str_grid.h"
#include "fuzz/sandbox.h"
#include "platform/errors.h"
#include "tests/support/quorvane_probe.h"

namespace {

constexpr char kTableMarker = '\x01';

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "dataset_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string CurrentFolder() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// The open refuses a result whose field names are empty or repeat one
// another without regard to case; that error reaches the caller of open.
bool IsFieldNameRefusal(const qv::DatabaseError& error) {
  const std::string_view message = error.what();
  const bool empty_name =
      message.starts_with("Field ") && message.ends_with(" has an empty name");
  return empty_name || message.starts_with("Duplicate field name '");
}

// The value a field of record `row` must read back: its cell, ending at
// the first NUL byte, since a field slot ends there.
std::string Expected(const qv::TStrGrid& grid, int col, int row) {
  const std::string& cell = grid.Cell(col, row);
  return cell.substr(0, cell.find('\0'));
}

void CheckRecord(qv::TQuorvane& data_set, int row) {
  const qv::TStrGrid* grid = data_set.ResultGrid();
  if (grid == nullptr) Fail("an open dataset with fields holds no result grid");
  for (int i = 0; i < data_set.FieldCount(); ++i) {
    qv::TField& field = data_set.Fields(i);
    const std::string value = field.AsString();
    const std::string expected = Expected(*grid, field.FieldNo() - 1, row);
    if (value != expected)
      Fail("record " + std::to_string(row) + " field " + field.FieldName() + " reads [" +
           value + "] instead of [" + expected + "]");
    if (!qv::fuzz::LongValueIntact(value))
      Fail("record " + std::to_string(row) + " field " + field.FieldName() +
           " reads a long value of long.xml with other bytes");
    if (field.IsNull() != expected.empty())
      Fail("record " + std::to_string(row) + " field " + field.FieldName() +
           " has data and null the wrong way round");
  }
}

// A field is as wide as the longer of its name and its longest value.
void CheckFieldSizes(qv::TQuorvane& data_set) {
  const qv::TStrGrid& grid = *data_set.ResultGrid();
  for (int i = 0; i < data_set.FieldCount(); ++i) {
    qv::TField& field = data_set.Fields(i);
    size_t size = field.FieldName().size();
    for (int r = 0; r < grid.RowCount; ++r)
      size = std::max(size, grid.Cell(field.FieldNo() - 1, r).size());
    if (static_cast<size_t>(field.Size()) != size)
      Fail("field " + field.FieldName() + " has size " + std::to_string(field.Size()) +
           " instead of " + std::to_string(size));
  }
}

void CheckRecNo(qv::TQuorvane& data_set, int row) {
  const int rec_no = data_set.RecNo();
  if (rec_no != row + 1)
    Fail("record " + std::to_string(row) + " has RecNo " + std::to_string(rec_no));
}

// Reading a field copies as many bytes as the field is wide; with the
// long values of long.xml one pass over the records is what an input can
// afford.
constexpr int32_t kWideRecord = 1 << 16;

// Forwards from the first record to the end, then backwards from the
// last to the beginning: every record once each way, with its record
// number. Then every record again by its bookmark and by its number. Of
// a result with very wide records, only the first pass.
void Walk(qv::TQuorvane& data_set) {
  if (data_set.ResultGrid() == nullptr)
    Fail("an open dataset with fields holds no result grid");
  CheckFieldSizes(data_set);
  const int count = data_set.RecordCount();
  std::vector<qv::TBookmark> bookmarks;
  int row = 0;
  for (data_set.First(); !data_set.Eof(); data_set.Next()) {
    if (row >= count) Fail("the walk passes RecordCount " + std::to_string(count));
    CheckRecord(data_set, row);
    CheckRecNo(data_set, row);
    bookmarks.push_back(data_set.GetBookmark());
    ++row;
  }
  if (row != count)
    Fail("the walk met " + std::to_string(row) + " of " + std::to_string(count) +
         " records");
  if (Probe(data_set).RecordDataSize() > kWideRecord) return;
  for (data_set.Last(); !data_set.Bof() && row > 0; data_set.Prior()) {
    CheckRecord(data_set, --row);
    CheckRecNo(data_set, row);
  }
  if (row != 0) Fail("the walk back stopped " + std::to_string(row) + " records short");

  for (int r = count - 1; r >= 0; --r) {
    data_set.GotoBookmark(bookmarks[static_cast<size_t>(r)]);
    CheckRecord(data_set, r);
    CheckRecNo(data_set, r);
  }
  for (int r = 0; r < count; ++r) {
    data_set.SetRecNo(r + 1);
    CheckRecord(data_set, r);
  }
}

void RunOnce(const qv::fuzz::Sandbox& sandbox, const std::string& script) {
  // The sort state is process-wide; every input starts from the same one.
  qv::OrderColumn = -1;
  qv::OrderFieldType = 0;

  qv::TQuorvane data_set(nullptr, sandbox.LogFolder());
  const qv::fuzz::Sandbox::Snapshot before = sandbox.TakeSnapshot();
  const std::string folder = CurrentFolder();

  data_set.DataBase = sandbox.Db();
  data_set.Sql = script;
  try {
    data_set.Open();
  } catch (const qv::DatabaseError& error) {
    if (!IsFieldNameRefusal(error))
      Fail(std::string("the open raised DatabaseError: ") + error.what());
    if (data_set.Active()) Fail("a refused open left the dataset active");
  } catch (const std::exception& error) {
    Fail(std::string("the open raised: ") + error.what());
  } catch (...) {
    Fail("the open raised an exception of no known type");
  }

  try {
    if (data_set.Active()) Walk(data_set);
    (void)data_set.LogText();
    (void)data_set.LastError();
    data_set.Close();
    if (data_set.UpdateUndo()) data_set.Undo();
  } catch (const std::exception& error) {
    Fail(std::string("walking, closing or undoing raised: ") + error.what());
  }

  qv::fuzz::Sandbox::ExpectSame(before, sandbox.TakeSnapshot(), "dataset_fuzz");
  if (CurrentFolder() != folder) Fail("the run changed the current directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qv::fuzz::Sandbox sandbox;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find(kTableMarker);
  const bool with_table = marker != std::string_view::npos;
  sandbox.ResetDb(with_table ? input.substr(0, marker) : "", with_table);
  RunOnce(sandbox, std::string(with_table ? input.substr(marker + 1) : input));
  return 0;
}
