// CREATE TABLE and DROP TABLE. CREATE writes a new table file holding the
// prolog line, a header line built from the column definitions and the
// closing line; DROP moves a table file to its backup name, from which the
// one-step undo can bring it back. Both find an existing table file with
// a-z case ignored, so CREATE TABLE Person sees person.xml.
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/new_table_file.h"
#include "engine/str_grid.h"
#include "engine/table_files.h"
#include "engine/table_layout.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace qv {

namespace {

// The type name a column definition gives, or nothing when its type is
// not one the engine knows. `upper` holds the definition's tokens after
// the field name, upper-cased.
std::optional<std::string> ColumnType(const std::string& name, const StringList& upper) {
  std::string text = name + "\n";
  for (int i = 0; i < upper.Count(); ++i) text += upper.Get(i) + "\n";
  if (Contains(text, "AUTO_INCREMENT")) return "autoinc";
  // A definition of the name alone has no type token: ListIndexError,
  // which fails the statement.
  if (upper.Empty()) throw ListIndexError("the column " + Quoted(name) + " has no type");
  const std::string& type = upper.Get(0);
  if (Contains(type, "INT")) return "integer";
  if (Contains(type, "DOUBLE")) return "float";
  if (type == "FLOAT" || type == "REAL" || type == "NUMERIC" || type == "DECIMAL")
    return "float";
  if (type == "TEXT" || type == "VARCHAR") return "string";
  if (type == "TIMESTAMP") return "datetime";
  return std::nullopt;
}

// The table file of the folder whose name equals `table_file` with a-z
// case ignored, as the folder spells it; empty when none. Only a file is a
// table file: a folder of that name is neither dropped nor taken for an
// existing table. Raises InOutError when the folder cannot be listed or
// an entry of the name cannot be examined: taking it for no table could
// make a second table of the name beside it.
std::string FindExistingTableFile(const std::string& folder,
                                  const std::string& table_file) {
  for (const std::string& entry : ListFolder(folder)) {
    if (!SameText(entry, table_file)) continue;
    const std::optional<bool> file = IsFile(folder + entry);
    if (!file) throw InOutError("Cannot examine " + folder + entry);
    if (*file) return entry;
  }
  return "";
}

}  // namespace

void TStrGrid::ExecCreate() {
  TLogFile& log = CurrentLog();
  const std::string fault = TableNameFault(TableFile);
  if (!fault.empty()) {
    log.LogError(msg::kFindingTable, fault);
    SetMessage(log.LastError);
    return;
  }
  const std::string path = DataBasePath + TableFile;
  try {
    const std::string existing = FindExistingTableFile(DataBasePath, TableFile);
    if (!existing.empty()) {
      log.LogError(msg::kExistingTable, "the table " + Quoted(TableNameOf(TableFile)) +
                                            " exists already as " + DataBasePath +
                                            existing);
      SetMessage(log.LastError);
      return;
    }
    // Written whole under a scratch name, then given its name in one step
    // that never replaces an entry (see new_table_file.h).
    ScratchFile scratch =
        WriteScratchTable(DataBasePath, TableFile, [this](TextWriter& file) {
          ParseColumnDefinitions();
          file.WriteLine(BuildHeaderLine());
        });
    if (!scratch.MoveNoReplace(path))
      throw InOutError("Cannot create " + path + ": " + std::strerror(errno));
    SyncChangedFolder();
  } catch (const std::exception& e) {
    log.LogError(msg::kFindingTable, e.what());
  }
  FinishStatement();
}

void TStrGrid::ParseColumnDefinitions() {
  // Normally CREATE, TABLE, the name and "("; taken by position alone.
  if (Parser.Count() < 4) throw ListIndexError("the statement ends before its columns");
  for (int i = 0; i < 4; ++i) Parser.Delete(0);
  std::vector<StringList> definitions(1);
  for (int i = 0; i < Parser.Count(); ++i) {
    const std::string& token = Parser.Get(i);
    // Everything from a PRIMARY KEY clause (or any token holding the word)
    // on is not a column.
    if (Contains(UpperCase(token), "PRIMARY")) break;
    if (token == ",")
      definitions.emplace_back();
    else
      definitions.back().Add(token);
  }
  for (const StringList& definition : definitions)
    if (!definition.Empty()) AddColumn(definition);
}

void TStrGrid::AddColumn(const StringList& definition) {
  const std::string& name = definition.Get(0);
  FieldNames.Add(name);
  StringList upper;
  for (int i = 1; i < definition.Count(); ++i) upper.Add(UpperCase(definition.Get(i)));
  if (auto type = ColumnType(name, upper)) FieldTypes.Add(*type);
}

void TStrGrid::ExecDrop() {
  TLogFile& log = CurrentLog();
  std::string found;
  std::string reason = UnsafeTableName(TableNameOf(TableFile));
  if (IsSafeTableName(TableNameOf(TableFile))) {
    try {
      found = FindExistingTableFile(DataBasePath, TableFile);
      reason = NoSuchTable(TableNameOf(TableFile), DataBasePath);
    } catch (const std::exception& e) {
      // A folder that cannot be listed holds no table we could move.
      reason = e.what();
    }
  }
  if (found.empty()) {
    log.LogError(msg::kTableNotExists, reason);
    SetMessage(log.LastError);
    return;
  }
  // The backup is named after the file as the folder spells it. Only a
  // regular file (or a symbolic link to one) is a table.
  TableFile = found;
  if (KindOf(DataBasePath + TableFile) != FileKind::kRegular) {
    log.LogError(msg::kFindingTable, "the table file is not a regular file");
    SetMessage(log.LastError);
    return;
  }
  if (!BackupStep()) {
    log.LogError(msg::kFindingTable, "cannot move " + DataBasePath + found + " to " +
                                         BackupFileName(found) + ": " +
                                         std::strerror(errno));
    SetMessage(log.LastError);
    return;
  }
  log.Add(msg::kSuccess);
  SetMessage(msg::kSuccess);
}

}  // namespace qv
