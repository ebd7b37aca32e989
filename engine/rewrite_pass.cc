// The backup step and the rewrite pass through which every change of a
// table goes. The table file is never moved away or written in place:
//
//  1. The backup is made beside it, under a scratch name, and moved over
//     the old backup with one rename. It is a second name of the table
//     file (a hard link) where the file system has them, else a copy put
//     on disk first. Table and backup then hold the same bytes.
//  2. The new table is written from the backup, in one forward pass, into
//     a new scratch file, put on disk (fsync), and moved over the table file
//     with one rename; then the folder is put on disk.
//
// So at every instant, a crash included, the table file is a complete
// table, the old one or the new one, and a pass that fails anywhere leaves
// it exactly as it was, with no scratch file behind. Since the table is
// replaced by a new file, a backup that shares the old file keeps the old
// bytes. Scratch files are hidden names ending in ".tmp", which no table
// lookup ever matches.
//
// Only a regular file is a table (a symbolic link to one is followed when
// reading): a FIFO, device, socket or folder of the table's name is
// refused before anything is opened. The new table gets the permission
// bits and, where the process may set it, the group of the old one; until
// it is complete it is readable by its owner alone.
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace qv {

// DROP TABLE: the table file itself becomes the backup, replacing the old
// backup in one rename, so that a failure keeps both files as they were.
bool TStrGrid::BackupStep() {
  const std::string table = DataBasePath + TableFile;
  const std::string backup = table + ".bak";
  // Renaming a second name of a file over the first does nothing; when a
  // failed pass left the two as one file, the table name just goes.
  std::optional<bool> same = SameFile(table, backup);
  if (!same) return false;
  if (*same ? !DeleteFile(table) : !RenameFile(table, backup)) return false;
  BackupFile = TableFile + ".bak";
  SyncFolder(DataBasePath);  // the move is made; a failure here changes nothing
  return true;
}

namespace {

// Errors with which a file system refuses hard links as such; any other
// failure of the link (a missing table file, no permission) fails the step.
bool LinksUnsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == EXDEV || error == EMLINK ||
         error == ENOSYS;
}

// The system's words for the error of the call that just failed.
std::string SystemReason() {
  return errno ? std::strerror(errno) : "unknown error";
}

// Makes `table_file` + ".bak" hold the table as it is, replacing the old
// backup in one rename, without touching the table file. Returns false,
// leaving every file as it was and `reason` saying why, when it cannot.
bool KeepBackup(const std::string& folder, const std::string& table_file,
                const FileAccess& access, std::string& reason) {
  const std::string table = folder + table_file;
  const std::string backup = table + ".bak";
  // A pass that failed after its backup step leaves the two as one file;
  // the backup then already holds the table. (Renaming a second name of a
  // file over the first does nothing, so this must be known beforehand.)
  std::optional<bool> same = SameFile(table, backup);
  if (!same) {
    reason = "cannot examine " + table + ": " + SystemReason();
    return false;
  }
  if (*same) return true;
  std::string scratch = LinkScratchFile(table, folder, table_file);
  if (scratch.empty()) {
    if (!LinksUnsupported(errno)) {
      reason = "cannot make the backup of " + table + ": " + SystemReason();
      return false;
    }
    try {
      scratch = CreateScratchFile(folder, table_file, 0600);
      CopyFile(table, scratch);
      if (!ApplyAccess(scratch, access))
        throw InOutError("Cannot set the mode of " + scratch);
    } catch (const std::exception& e) {
      reason = e.what();
      if (!scratch.empty()) DeleteFile(scratch);
      return false;
    }
  }
  if (RenameFile(scratch, backup)) return true;
  reason = "cannot put the backup " + backup + " in place: " + SystemReason();
  DeleteFile(scratch);
  return false;
}

}  // namespace

bool TStrGrid::RewritePass(const LineHandler& handle,
                           const std::function<void()>& finish) {
  const std::string table = DataBasePath + TableFile;
  FileAccess access;
  const FileKind kind = TableFile.empty() ? FileKind::kMissing : KindOf(table, &access);
  if (kind == FileKind::kOther) {
    CurrentLog().LogError(msg::kFindingTable, "the table file is not a regular file");
    return false;
  }
  if (kind == FileKind::kMissing) {
    CurrentLog().LogError(msg::kFindingTable, NoSuchTable(GivenTable, DataBasePath));
    return false;
  }
  std::string reason = "cannot examine " + table + ": " + SystemReason();
  if (kind != FileKind::kRegular ||
      !KeepBackup(DataBasePath, TableFile, access, reason)) {
    CurrentLog().LogError(msg::kFindingTable, reason);
    return false;
  }
  BackupFile = TableFile + ".bak";
  std::string scratch;
  try {
    TextReader source(DataBasePath + BackupFile);
    scratch = CreateScratchFile(DataBasePath, TableFile, 0600);
    TextWriter target(scratch);
    // Lines the handler leaves alone are kept in the reader's buffer and
    // copied in stretches, not one by one; anything the handler writes
    // comes after the lines kept before it.
    source.CopyTo(&target);
    std::string_view line;
    while (source.ReadLine(line)) {
      if (!handle(line, source, target)) source.KeepLine();
    }
    if (finish) finish();
    source.CopyTo(nullptr);
    source.Close();
    target.Sync();
    target.Close();
    if (!ApplyAccess(scratch, access))
      throw InOutError("Cannot set the mode of " + scratch);
    if (!RenameFile(scratch, table))
      throw InOutError("Cannot replace " + table + ": " + SystemReason());
  } catch (const std::exception& e) {
    if (!scratch.empty()) DeleteFile(scratch);
    CurrentLog().LogError(msg::kFindingTable, e.what());
    return false;
  }
  // The new table is in place and its bytes are on disk. Should the folder
  // fail to reach the disk, a crash could still bring back the old table,
  // which the backup holds too; the change itself has been made.
  SyncFolder(DataBasePath);
  return true;
}

}  // namespace qv
