// The backup step and the rewrite pass through which every change of a
// table goes. The table file is never moved away or written in place, and
// the backup of a change takes the old backup's place only once the change
// has been made:
//
//  1. The backup is made beside the table under a scratch name: a second
//     name of the table file (a hard link) where the file system has them,
//     else a copy put on disk first.
//  2. The new table is written from it, in one forward pass, into a second
//     scratch file, and put on disk (fsync). A change that only adds
//     record blocks to a table in the written layout makes that file as a
//     copy of the backup by the kernel instead, patched and ended with the
//     new blocks (engine/append_clone.h): the same bytes.
//  3. The backup's scratch name is moved over the old backup, then the new
//     table over the table file, each with one rename; then the folder is
//     put on disk.
//
// So at every instant, a crash included, the table file is a complete
// table, the old one or the new one, and the backup is the old backup or
// the old table (between the two renames the old table is there under
// both names). A pass that fails or is stopped before the renames leaves
// the table and the old backup exactly as they were, with no scratch file
// behind, so the undo of the change before it still holds; only a failure
// of the last rename leaves the backup made, a second name of the table it
// did not replace. Since the table is replaced by a new file, a backup
// that shares the old file keeps the old bytes. Scratch files have hidden
// names (engine/table_files.h), which no table lookup ever matches. Both
// are read and written through the descriptors that made or opened them,
// and each name is looked at right before its rename (platform/
// scratch_file.h): one another program has swapped fails the pass, the
// table and the old backup untouched.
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

#include "engine/append_clone.h"
#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "engine/table_files.h"
#include "engine/table_layout.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/scratch_file.h"
#include "platform/text_file.h"

namespace qv {

// DROP TABLE: the table file itself becomes the backup, replacing the old
// backup in one rename, so that a failure keeps both files as they were.
bool TStrGrid::BackupStep() {
  const std::string table = DataBasePath + TableFile;
  const std::string backup = BackupFileName(table);
  // Renaming a second name of a file over the first does nothing; when the
  // two are one file (a pass whose last rename failed leaves them so), the
  // table name just goes.
  std::optional<bool> same = SameFile(table, backup);
  if (!same) return false;
  if (*same ? !DeleteFile(table) : !RenameFile(table, backup)) return false;
  BackupFile = BackupFileName(TableFile);
  SyncChangedFolder();  // the move is made; a failure here changes nothing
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

// Makes a scratch file beside the table holding it as it is (a second
// name of it, or a copy), open for reading, which becomes the backup once
// the change is made; the table file and the old backup are not touched.
// `table_id` is the table's file as it was examined. Holds nothing, no
// file left and `reason` saying why, when it cannot be made.
ScratchFile MakeBackupScratch(const std::string& folder, const std::string& table_file,
                              const FileAccess& access, const FileIdentity& table_id,
                              std::string& reason) {
  const std::string table = folder + table_file;
  try {
    ScratchFile scratch = ScratchFile::Link(table, table_id, folder, table_file);
    if (scratch.Held()) return scratch;
    if (!LinksUnsupported(errno)) {
      reason = "cannot make the backup of " + table + ": " + SystemReason();
      return {};
    }
    scratch = ScratchFile::Copy(table, table_id, folder, table_file);
    scratch.SetAccess(access);
    return scratch;
  } catch (const std::exception& e) {
    reason = e.what();
    return {};
  }
}

}  // namespace

bool TStrGrid::RewritePass(const LineHandler& handle, const std::function<void()>& finish,
                           const AppendSteps* append) {
  const std::string table = DataBasePath + TableFile;
  FileAccess access;
  FileIdentity table_id;
  const FileKind kind =
      TableFile.empty() ? FileKind::kMissing : KindOf(table, &access, &table_id);
  if (kind == FileKind::kOther) {
    CurrentLog().LogError(msg::kFindingTable, "the table file is not a regular file");
    return false;
  }
  if (kind == FileKind::kMissing) {
    CurrentLog().LogError(msg::kFindingTable, NoSuchTable(GivenTable, DataBasePath));
    return false;
  }
  std::string reason = "cannot examine " + table + ": " + SystemReason();
  ScratchFile backup_scratch;
  if (kind == FileKind::kRegular)
    backup_scratch = MakeBackupScratch(DataBasePath, TableFile, access, table_id, reason);
  if (!backup_scratch.Held()) {
    CurrentLog().LogError(msg::kFindingTable, reason);
    return false;
  }
  const std::string backup = BackupFileName(table);
  try {
    // Both files are read and written through the descriptors that made
    // them, never again by name.
    const int from = backup_scratch.Descriptor();
    std::optional<WrittenTable> written;
    if (append) written = ProveWrittenTable(from, backup_scratch.Path());
    ScratchFile table_scratch = ScratchFile::Create(DataBasePath, TableFile, 0600);
    if (written) {
      // The short way: the old table copied, its header patched, the new
      // blocks and the closing line written over the old closing line.
      const std::string header = append->header(written->header);
      CloneWrittenTable(from, *written, table_scratch.Descriptor(), header,
                        table_scratch.Path());
      TextWriter target(table_scratch.Descriptor(), table_scratch.Path());
      const bool plain = append->blocks(target);
      target.WriteRaw(kClosingLineEnded);
      target.Sync();
      target.Close();
      if (plain && ClassifyLine(header).header)
        StampWrittenTable(table_scratch.Descriptor());
    } else {
      TextReader source(from, backup_scratch.Path());
      TextWriter target(table_scratch.Descriptor(), table_scratch.Path());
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
    }
    table_scratch.SetAccess(access);
    // A stop asked for while the new table went to disk still changes
    // nothing: the renames have not begun. Nor does a new table that
    // another program has put something else in the place of.
    CheckCancel();
    table_scratch.Check();
    // The backup first: until the table follows, the old table is there
    // under both names. (When the old backup already is a second name of
    // the table, the scratch name just goes.)
    if (!backup_scratch.MoveTo(backup))
      throw InOutError("Cannot put the backup " + backup +
                       " in place: " + SystemReason());
    BackupFile = BackupFileName(TableFile);
    if (!table_scratch.MoveTo(table))
      throw InOutError("Cannot replace " + table + ": " + SystemReason());
  } catch (const PassAbandoned&) {
    throw;  // the scratch files are gone with their holders
  } catch (const std::exception& e) {
    CurrentLog().LogError(msg::kFindingTable, e.what());
    return false;
  }
  // The new table is in place and its bytes are on disk. Should the folder
  // fail to reach the disk, a crash could still bring back the old table,
  // which the backup holds too; the change itself has been made, and a
  // note says so.
  SyncChangedFolder();
  return true;
}

}  // namespace qv
