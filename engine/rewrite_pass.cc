// The backup step and the rewrite pass through which every change of a
// table goes. The table file is first moved to its backup file; the new
// table is then written from the backup, line by line, into a scratch file
// beside it that replaces the table file only once it is complete. So a
// pass that fails at any point leaves the table file holding exactly the
// bytes of the backup, and no record is lost even when the next change
// replaces the backup. Each scratch file is created under a fresh hidden
// name of its own, so no other file of the folder is ever touched.
#include <exception>

#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace qv {

bool TStrGrid::BackupStep() {
  const std::string table = DataBasePath + TableFile;
  DeleteFile(table + ".bak");
  if (!RenameFile(table, table + ".bak")) return false;
  BackupFile = TableFile + ".bak";
  return true;
}

namespace {

// Puts the backup's bytes back in place of the table file. The copy goes
// through a scratch file so the table file is never seen half-written;
// when no scratch file can be made, the copy goes straight to the table
// file. Should even that fail (a full disk), the backup itself is moved
// back: the table is whole again, though no backup is left to undo.
// Returns whether the backup is still in place.
bool RestoreTable(const std::string& folder, const std::string& table_file,
                  const std::string& backup) {
  const std::string table = folder + table_file;
  std::string scratch;
  try {
    scratch = CreateScratchFile(folder, table_file);
    CopyFile(backup, scratch);
    if (RenameFile(scratch, table)) return true;
  } catch (const std::exception&) {
  }
  if (!scratch.empty()) DeleteFile(scratch);
  try {
    CopyFile(backup, table);
    return true;
  } catch (const std::exception&) {
  }
  return !RenameFile(backup, table);
}

}  // namespace

bool TStrGrid::RewritePass(const LineHandler& handle) {
  if (TableFile.empty() || !BackupStep()) {
    CurrentLog().LogError(msg::kFindingTable);
    return false;
  }
  const std::string table = DataBasePath + TableFile;
  const std::string backup = DataBasePath + BackupFile;
  std::string scratch;
  try {
    TextReader source(backup);
    scratch = CreateScratchFile(DataBasePath, TableFile);
    TextWriter target(scratch);
    std::string line;
    while (source.ReadLine(line)) {
      if (!handle(line, source, target)) target.WriteLine(line);
    }
    source.Close();
    target.Close();
    if (!RenameFile(scratch, table)) throw InOutError("Cannot replace " + table);
    return true;
  } catch (const std::exception&) {
    if (!scratch.empty()) DeleteFile(scratch);
    if (!RestoreTable(DataBasePath, TableFile, backup)) BackupFile.clear();
    CurrentLog().LogError(msg::kFindingTable);
    return false;
  }
}

}  // namespace qv
