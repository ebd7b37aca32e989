#include "fullsql/table_module.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "engine/catalog.h"
#include "engine/table_files.h"
#include "engine/value_types.h"
#include "engine/whole_number.h"
#include "fullsql/text_edge.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace qv::fullsql {
namespace {

constexpr const char* kModuleName = "quorvane_table";

// What the module knows of the folder: the table files its tables read,
// by the number each table's declaration gives as its argument (a number
// needs no quoting, whatever the file is called).
struct FolderContext {
  std::string folder;
  std::vector<std::string> files;
};

enum class ColumnKind : uint8_t { kWholeNumber, kDecimal, kText };

struct FolderTable : sqlite3_vtab {
  std::string path;
  std::vector<ColumnKind> kinds;  // one per column
};

struct Scan : sqlite3_vtab_cursor {
  std::optional<TableScan> scan;
  bool at_end = true;
  sqlite3_int64 record = 0;  // from 1, the rowid
  sqlite3_int64 limit = -1;  // the most records a LIMIT lets through; -1: all
  std::string text;          // a value turned into UTF-8
};

FolderTable& TableOf(sqlite3_vtab_cursor* cursor) {
  return *static_cast<FolderTable*>(cursor->pVtab);
}

void SetError(sqlite3_vtab* table, const std::string& message) {
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = sqlite3_mprintf("%s", Latin1ToUtf8(message).c_str());
}

// The declaration's column names must differ (letter case ignored): a
// repeated one gets ":1", ":2", ... as a result column would.
std::string DeclareColumns(const std::vector<std::string>& names,
                           const std::vector<std::string>& types,
                           std::vector<ColumnKind>& kinds) {
  std::string sql = "CREATE TABLE x(";
  std::set<std::string> taken;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    for (int n = 1; !taken.insert(UpperCase(name)).second; ++n)
      name = names[i] + ":" + std::to_string(n);
    const ValueKind value_kind =
        i < types.size() ? KindOfType(types[i]) : ValueKind::kAny;
    const ColumnKind kind = value_kind == ValueKind::kWholeNumber
                                ? ColumnKind::kWholeNumber
                            : value_kind == ValueKind::kDecimal ? ColumnKind::kDecimal
                                                                : ColumnKind::kText;
    kinds.push_back(kind);
    if (i) sql += ", ";
    sql += '"';
    for (const char c : Latin1ToUtf8(name)) {
      sql += c;
      if (c == '"') sql += '"';
    }
    sql += kind == ColumnKind::kWholeNumber ? "\" INTEGER"
           : kind == ColumnKind::kDecimal   ? "\" REAL"
                                            : "\" TEXT";
  }
  return sql + ")";
}

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  const auto& context = *static_cast<const FolderContext*>(aux);
  size_t index = context.files.size();
  if (argc > 3) std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), index);
  if (index >= context.files.size()) {
    *error = sqlite3_mprintf("no table file for this table");
    return SQLITE_ERROR;
  }
  auto table = std::make_unique<FolderTable>();
  table->path = context.folder + context.files[index];
  std::string declaration;
  try {
    TableScan scan(table->path);
    if (scan.FieldNames().Count() == 0)
      throw InOutError(context.files[index] + " has no fields in its header");
    declaration =
        DeclareColumns(scan.FieldNameTexts(), scan.FieldTypeTexts(), table->kinds);
  } catch (const std::exception& e) {
    *error = sqlite3_mprintf("%s", Latin1ToUtf8(e.what()).c_str());
    return SQLITE_ERROR;
  }
  const int rc = sqlite3_declare_vtab(db, declaration.c_str());
  if (rc != SQLITE_OK) {
    *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  *out = table.release();
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
  sqlite3_free(table->zErrMsg);
  delete static_cast<FolderTable*>(table);
  return SQLITE_OK;
}

// idxNum bit 1: a LIMIT value comes as xFilter's first argument.
constexpr int kHasLimit = 1;

int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  // The one thing a scan of a text file can do for a plan is stop early:
  // a LIMIT ends the scan after that many records. SQLite applies the
  // LIMIT itself too. It offers the LIMIT even where the limit counts
  // rows that are filtered, sorted or skipped after the scan: so it is
  // taken only when nothing but the LIMIT constrains the scan (no WHERE
  // term, no OFFSET) and no ORDER BY sorts it.
  int limit = -1;
  bool other = false;
  for (int i = 0; i < info->nConstraint; ++i) {
    if (info->aConstraint[i].op == SQLITE_INDEX_CONSTRAINT_LIMIT &&
        info->aConstraint[i].usable)
      limit = i;
    else
      other = true;
  }
  info->idxNum = 0;
  info->estimatedCost = 1e6;
  info->estimatedRows = 1000000;
  if (limit >= 0 && !other && info->nOrderBy == 0) {
    info->aConstraintUsage[limit].argvIndex = 1;
    info->idxNum = kHasLimit;
    info->estimatedCost = 1e3;
  }
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new Scan();
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  delete static_cast<Scan*>(cursor);
  return SQLITE_OK;
}

// Reads the next record, or finds the end. A read that fails (a file that
// cannot be read on, Ctrl+C) fails the statement.
int Advance(Scan& scan) {
  try {
    if (scan.limit >= 0 && scan.record >= scan.limit) {
      scan.at_end = true;
    } else {
      CheckCancel();
      scan.at_end = !scan.scan->Next();
      if (!scan.at_end) ++scan.record;
    }
  } catch (const CancelledError&) {
    scan.at_end = true;
    return SQLITE_INTERRUPT;
  } catch (const std::exception& e) {
    scan.at_end = true;
    SetError(scan.pVtab, e.what());
    return SQLITE_ERROR;
  }
  if (scan.at_end) scan.scan.reset();  // the file is closed as soon as it is read
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* cursor, int idx_num, const char*, int argc,
           sqlite3_value** argv) {
  Scan& scan = *static_cast<Scan*>(cursor);
  scan.scan.reset();
  scan.record = 0;
  scan.limit = -1;
  if ((idx_num & kHasLimit) && argc > 0 &&
      sqlite3_value_numeric_type(argv[0]) == SQLITE_INTEGER)
    scan.limit = sqlite3_value_int64(argv[0]);
  if (scan.limit < 0) scan.limit = -1;
  // Every scan opens the file anew (a join scans its inner table once per
  // outer record) and so reads the table as it stands at that moment.
  try {
    scan.scan.emplace(TableOf(cursor).path);
  } catch (const std::exception& e) {
    scan.at_end = true;
    SetError(cursor->pVtab, e.what());
    return SQLITE_ERROR;
  }
  return Advance(scan);
}

int Next(sqlite3_vtab_cursor* cursor) {
  return Advance(*static_cast<Scan*>(cursor));
}

int Eof(sqlite3_vtab_cursor* cursor) {
  return static_cast<Scan*>(cursor)->at_end;
}

std::optional<sqlite3_int64> WholeNumber(std::string_view value) {
  try {
    return StrToInt(value);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

std::optional<double> Decimal(std::string_view value) {
  if (!Readable(ValueKind::kDecimal, value)) return std::nullopt;
  // A leading "+" is a decimal number to the engine, not to from_chars.
  if (value.front() == '+') value.remove_prefix(1);
  double number = 0;
  const auto [end, problem] =
      std::from_chars(value.data(), value.data() + value.size(), number);
  // A number beyond the range of a double (1e999) stays text.
  if (problem != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

int Column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  Scan& scan = *static_cast<Scan*>(cursor);
  const FolderTable& table = TableOf(cursor);
  const auto& values = scan.scan->Values();
  // A file replaced by one with fewer fields since the table was declared
  // has no value there.
  if (column < 0 || static_cast<size_t>(column) >= values.size() ||
      static_cast<size_t>(column) >= table.kinds.size()) {
    sqlite3_result_null(context);
    return SQLITE_OK;
  }
  const std::string_view value = values[static_cast<size_t>(column)];
  const ColumnKind kind = table.kinds[static_cast<size_t>(column)];
  if (kind != ColumnKind::kText && value.empty()) {
    sqlite3_result_null(context);
    return SQLITE_OK;
  }
  if (kind == ColumnKind::kWholeNumber) {
    if (const auto number = WholeNumber(value)) {
      sqlite3_result_int64(context, *number);
      return SQLITE_OK;
    }
  } else if (kind == ColumnKind::kDecimal) {
    if (const auto number = Decimal(value)) {
      sqlite3_result_double(context, *number);
      return SQLITE_OK;
    }
  }
  bool ascii = true;
  for (const char c : value)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) {
    sqlite3_result_text(context, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT);
  } else {
    scan.text.clear();
    AppendLatin1AsUtf8(scan.text, value);
    sqlite3_result_text(context, scan.text.data(), static_cast<int>(scan.text.size()),
                        SQLITE_TRANSIENT);
  }
  return SQLITE_OK;
}

int RowId(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<Scan*>(cursor)->record;
  return SQLITE_OK;
}

const sqlite3_module kModule = {
    /* iVersion */ 0,
    /* xCreate */ Connect,
    /* xConnect */ Connect,
    /* xBestIndex */ BestIndex,
    /* xDisconnect */ Disconnect,
    /* xDestroy */ Disconnect,
    /* xOpen */ Open,
    /* xClose */ Close,
    /* xFilter */ Filter,
    /* xNext */ Next,
    /* xEof */ Eof,
    /* xColumn */ Column,
    /* xRowid */ RowId,
    /* xUpdate */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

std::string QuotedName(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : Latin1ToUtf8(name)) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

}  // namespace

std::map<std::string, std::string> PresentFolder(sqlite3* db, const std::string& folder) {
  auto context = std::make_unique<FolderContext>();
  context->folder = folder;
  std::vector<std::string> names;
  std::set<std::string> seen;
  // The folder's entries, looked at once for every table.
  const std::vector<std::string> entries = ListFolder(folder);
  for (const std::string& file : TableFiles(folder)) {
    const std::string name = ListedTableName(file);
    if (!seen.insert(UpperCase(name)).second) continue;
    // Of two files whose names differ in letter case only, the table is
    // the one a statement of the dialect finds (FindTable): the first
    // entry of the folder with its name, a-z case ignored.
    if (!IsSafeTableName(name)) continue;
    const std::string wanted = TableFileName(name);
    const auto entry =
        std::find_if(entries.begin(), entries.end(),
                     [&](const std::string& e) { return SameText(e, wanted); });
    if (entry == entries.end()) continue;
    const std::string& found = *entry;
    context->files.push_back(found);
    names.push_back(ListedTableName(found));
  }
  FolderContext* shared = context.get();
  if (sqlite3_create_module_v2(
          db, kModuleName, &kModule, context.release(),
          [](void* aux) { delete static_cast<FolderContext*>(aux); }) != SQLITE_OK)
    throw InOutError(std::string("cannot register the table module: ") +
                     sqlite3_errmsg(db));
  std::map<std::string, std::string> problems;
  for (size_t i = 0; i < shared->files.size(); ++i) {
    const std::string sql = "CREATE VIRTUAL TABLE " + QuotedName(names[i]) + " USING " +
                            kModuleName + "(" + std::to_string(i) + ")";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      problems[names[i]] = ToLatin1(error ? error : sqlite3_errmsg(db));
      sqlite3_free(error);
    }
  }
  return problems;
}

}  // namespace qv::fullsql
