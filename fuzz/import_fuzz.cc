// libFuzzer target for the runner's CSV import (--import CSV --table NAME),
// run in-process as the runner runs it, against a database folder of its
// own in the sandbox (see sandbox.h), emptied before every input.
//
// Input: one byte of flags, then the bytes of a table description, the
// byte 0x01, and the CSV file (without 0x01 the whole rest is the CSV).
// Flags: 1 the table exists before the import (made from the
// description), 2 the terminal is UTF-8, 4 a new table gets the
// description's types as --types, 8 the table is named in upper case.
// The description is lines: the field names (comma separated), the types,
// the lastid ("-" for none) and one record per line, its values comma
// separated; the bytes a table file cannot hold are made "_".
//
// Faults, each an abort (besides crashes, sanitizer reports, leaks and
// hangs):
// - an accepted import whose table does not read back, with the
//   engine's table scan, as the old records followed by the CSV's rows
//   (parsed here on their own, values made Latin-1 under UTF-8) as the
//   import stores them: columns matched to fields by name, a field no
//   column names empty, or the next id for an auto-increment first field;
// - an accepted import of text that is no CSV the import takes (an open
//   quote, a row of another length than the first);
// - an accepted import that leaves any file of the folder but the table
//   and its backup other than it was, or leaves a new one;
// - a refused import that changes any byte of any file of the folder;
// - anything outside the database folder created, changed or removed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/csv_import.h"
#include "app/cli/session.h"
#include "app/cli/terminal_text.h"
#include "engine/catalog.h"
#include "engine/str_grid.h"
#include "fuzz/sandbox.h"
#include "platform/folder_lock.h"
#include "platform/text.h"
#include "tests/support/table_file.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

constexpr char kCsvMarker = '\x01';
constexpr uint8_t kExisting = 1, kUtf8 = 2, kTypes = 4, kUpperName = 8;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "import_fuzz: %s\n", what.c_str());
  std::abort();
}

std::vector<std::string> Split(std::string_view text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(at, start);
    parts.emplace_back(
        text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out;
}

// The table the description makes: a well-formed table file, so that its
// closing line is the last line and its records are read in file order.
struct Table {
  std::string header;
  std::string types;  // the types line, for --types
  std::string bytes;
};

Table MakeTable(std::string description) {
  for (char& c : description)
    if (c == '<' || c == '>' || c == '"' || c == '\r' || c == kCsvMarker) c = '_';
  std::vector<std::string> lines = Split(description, '\n');
  lines.resize(std::max<size_t>(lines.size(), 3));
  Table table;
  table.types = lines[1];
  table.header = "<table fields=\"" + lines[0] + "\" types=\"" + lines[1] + "\"";
  if (lines[2] != "-") table.header += " lastid=\"" + lines[2] + "\"";
  table.header += ">";
  qv::testing::TableFileBuilder builder(table.header);
  for (size_t i = 3; i < lines.size(); ++i) builder.Add(Split(lines[i], ','));
  table.bytes = builder.Text();
  return table;
}

// The CSV's rows as the import reads them: fields separated by commas,
// rows by CR LF, LF or a CR alone; a field in double quotes holds any
// byte, a doubled quote standing for one, and is followed by a comma, a
// line end or the end. Nullopt for text the import must refuse.
std::optional<Rows> ParseCsv(std::string_view t) {
  Rows rows;
  size_t i = 0;
  while (i < t.size()) {
    std::vector<std::string> row;
    for (;;) {
      std::string field;
      if (i < t.size() && t[i] == '"') {
        for (++i;; ++i) {
          if (i >= t.size()) return std::nullopt;
          if (t[i] != '"') {
            field += t[i];
          } else if (i + 1 < t.size() && t[i + 1] == '"') {
            field += t[++i];
          } else {
            ++i;
            break;
          }
        }
        if (i < t.size() && t[i] != ',' && t[i] != '\r' && t[i] != '\n')
          return std::nullopt;
      } else {
        while (i < t.size() && t[i] != ',' && t[i] != '\r' && t[i] != '\n')
          field += t[i++];
      }
      row.push_back(std::move(field));
      if (i >= t.size()) break;
      const char c = t[i++];
      if (c == ',') continue;
      if (c == '\r' && i < t.size() && t[i] == '\n') ++i;
      break;
    }
    if (!rows.empty() && row.size() != rows[0].size()) return std::nullopt;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) return std::nullopt;
  return rows;
}

// The field names and records of a table file, read by the catalog scan.
struct Contents {
  std::vector<std::string> fields;
  Rows records;
};

Contents Scan(const std::string& path) {
  Contents contents;
  qv::TableScan scan(path);
  contents.fields = scan.FieldNameTexts();
  while (scan.Next())
    contents.records.emplace_back(scan.Values().begin(), scan.Values().end());
  return contents;
}

// Every entry of the database folder: name -> bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void ResetFolder(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().filename() != qv::kFolderLockName) fs::remove_all(entry.path(), ec);
  // The lock file stays once made; it is there from the start.
  qv::fuzz::WriteFile(folder + qv::kFolderLockName, "");
}

// The records an accepted import must leave: the old ones, then one per
// CSV row after the first. Nullopt when the import must have refused.
std::optional<Rows> Expected(const Rows& csv, const std::optional<Contents>& old,
                             const std::optional<int32_t>& next_id,
                             const std::vector<std::string>& old_types) {
  const std::vector<std::string>& columns = csv[0];
  if (!old) return Rows(csv.begin() + 1, csv.end());
  const std::vector<std::string>& fields = old->fields;
  std::vector<int> column_of(fields.size(), -1);
  for (size_t c = 0; c < columns.size(); ++c) {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const std::string& f) {
      return qv::SameText(f, columns[c]);
    });
    if (it == fields.end()) return std::nullopt;
    column_of[size_t(it - fields.begin())] = int(c);
  }
  const bool ids = !fields.empty() && !old_types.empty() &&
                   qv::SameText(old_types[0], "autoinc") && column_of[0] < 0;
  int64_t id = next_id.value_or(0);
  Rows records = old->records;
  for (size_t r = 1; r < csv.size(); ++r) {
    std::vector<std::string> record(fields.size());
    for (size_t f = 0; f < fields.size(); ++f) {
      if (f == 0 && ids)
        record[f] = std::to_string(id++);
      else if (column_of[f] >= 0)
        record[f] = csv[r][size_t(column_of[f])];
    }
    records.push_back(std::move(record));
  }
  return records;
}

void RunOnce(const qv::fuzz::Sandbox& sandbox, uint8_t flags,
             std::string_view description, std::string_view csv_text) {
  const std::string& db = sandbox.Db();
  ResetFolder(db);
  const bool existing = flags & kExisting;
  const bool utf8 = flags & kUtf8;
  const std::string name = (flags & kUpperName) ? "IMP" : "imp";
  // An existing table keeps its file's name; a new one is named as given.
  const std::string file = existing ? "imp.xml" : name + ".xml";
  const Table table = MakeTable(std::string(description));
  std::optional<Contents> old;
  std::optional<int32_t> next_id;
  std::vector<std::string> old_types;
  if (existing) {
    qv::fuzz::WriteFile(db + "imp.xml", table.bytes);
    try {
      old = Scan(db + "imp.xml");
      qv::TStrGrid grid;
      if (grid.ParseHeaderLine(table.header)) next_id = grid.NextId;
      for (int i = 0; i < grid.FieldTypes.Count(); ++i)
        old_types.push_back(grid.FieldTypes.Get(i));
    } catch (const std::exception&) {
      old.reset();  // a header the import cannot read either
    }
  }
  const std::string csv_file = sandbox.Root() + "in.csv";
  qv::fuzz::WriteFile(csv_file, csv_text);

  qv::app::RunOptions options;
  options.database = db;
  const qv::app::TerminalText text{utf8};
  std::ostringstream out, err;
  int status = -1;
  std::map<std::string, std::string> folder_before;
  qv::fuzz::Sandbox::Snapshot outside_before;
  {
    // The session writes its log file once, when it starts.
    qv::app::Session session(options, text, out, err);
    session.Start(sandbox.LogFolder());
    folder_before = FolderBytes(db);
    outside_before = sandbox.TakeSnapshot();
    status = qv::app::ImportCsv(session, csv_file, name,
                                !existing && (flags & kTypes) ? table.types : "");
  }
  qv::fuzz::Sandbox::ExpectSame(outside_before, sandbox.TakeSnapshot(), "import_fuzz");
  const auto folder_after = FolderBytes(db);

  if (status != 0) {
    if (folder_after != folder_before)
      Fail("a refused import (" + err.str() + ") changed the folder");
    return;
  }
  if (existing && !old) Fail("an import into an unreadable table was accepted");

  // The CSV as the import reads it: a UTF-8 byte order mark dropped and
  // every text made Latin-1 under a UTF-8 terminal.
  std::string_view csv_view = csv_text;
  if (utf8 && csv_view.substr(0, 3) == "\xEF\xBB\xBF") csv_view.remove_prefix(3);
  std::optional<Rows> csv = ParseCsv(csv_view);
  if (!csv) Fail("text that is no CSV the import takes was accepted: " + err.str());
  if (utf8)
    for (auto& row : *csv)
      for (std::string& value : row) {
        std::string latin1, problem;
        if (!qv::app::AppendUtf8AsLatin1(latin1, value, problem))
          Fail("a value that is not Latin-1 text was accepted");
        value = std::move(latin1);
      }
  const std::optional<Rows> expected = Expected(*csv, old, next_id, old_types);
  if (!expected) Fail("an import naming a column the table lacks was accepted");

  const Contents now = Scan(db + file);
  const std::vector<std::string>& fields = old ? old->fields : (*csv)[0];
  if (now.fields != fields)
    Fail("the table's fields are [" + Joined(now.fields) + "], not [" + Joined(fields) +
         "]");
  if (now.records.size() != expected->size())
    Fail("the table holds " + std::to_string(now.records.size()) + " records, not " +
         std::to_string(expected->size()));
  for (size_t r = 0; r < expected->size(); ++r)
    if (now.records[r] != (*expected)[r])
      Fail("record " + std::to_string(r) + " reads [" + Joined(now.records[r]) +
           "] instead of [" + Joined((*expected)[r]) + "]");

  for (const auto& [entry, bytes] : folder_before)
    if (entry != file && entry != file + ".bak" &&
        (!folder_after.count(entry) || folder_after.at(entry) != bytes))
      Fail("the import changed " + entry);
  for (const auto& [entry, bytes] : folder_after)
    if (!folder_before.count(entry) && entry != file && entry != file + ".bak")
      Fail("the import left " + entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qv::fuzz::Sandbox sandbox;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t marker = input.find(kCsvMarker);
  const std::string_view description =
      marker == std::string_view::npos ? std::string_view() : input.substr(0, marker);
  const std::string_view csv =
      marker == std::string_view::npos ? input : input.substr(marker + 1);
  RunOnce(sandbox, data[0], description, csv);
  return 0;
}
