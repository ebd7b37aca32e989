// A run of INSERTs into one table, made in one pass instead of one pass
// per statement. It is only a shortcut: it gives every statement exactly
// what running them one by one gives, or it runs none of them.
//
// Statements one by one: the K-th INSERT of a run backs the table up as
// it is after K - 1 inserts and writes it after K. The batch reads the
// table once, works out each statement as its own pass would (the header
// line it reads and writes back, its values, id, record and result), and
// writes two files beside the table: the table after all K inserts, and
// the backup, the table after K - 1, each a copy of the table made in the
// kernel with its header patched and the records written over its
// closing line (engine/append_clone.h). Both go to disk, then the backup is
// moved over the old backup and the new table over the table, each with
// one rename, and the folder goes to disk. At every instant, a crash
// included, the table file is a complete table, the old one or the new,
// and the backup is the old one until both files are whole on disk.
//
// The batch handles only what it can prove its passes would meet: the
// prolog line, the header line, record blocks in the plain layout and the
// closing line last (see ProveWrittenTable). It stops before a
// statement that would report any error (a values step that fails, a
// lastid that is not a whole number or has no id left), a statement whose
// record would not read back as a plain block, or one that is no INSERT
// into the same table; that statement then runs on its own, as does the
// first statement when the batch would hold fewer than two. Whenever it
// meets anything else (another layout, a failed call of the file layer, a
// stop asked for, a lock it cannot take at once), it removes its scratch
// files and runs nothing, and the statements run one by one. A batch
// logs nothing: a statement that would log stays outside it.
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/append_clone.h"
#include "engine/cause.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "engine/table_files.h"
#include "engine/table_layout.h"
#include "engine/value_types.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/scratch_file.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qv {

namespace {

bool batching = true;

// A batch keeps its statements' records in memory: at most this many
// statements, and records of at most this many bytes, after which the
// next batch takes over.
constexpr int kMostStatements = 1 << 16;
constexpr size_t kMostRecordBytes = size_t{16} << 20;

// Whether `block` (a record block without its last line end), written
// into a table, reads back as plain record lines that no later pass takes
// for a header or closing line.
bool ReadsBackPlain(const std::string& block, std::string& probe) {
  probe.assign(block);
  probe.append(kLineEnd);
  return BlocksStayWritten(probe);
}

}  // namespace

void SetInsertBatching(bool on) {
  batching = on;
}

bool InsertBatching() {
  return batching;
}

int TStrGrid::RunInsertBatch(const std::string& script, int first) {
  const int n = Parser.StatementCount();
  // Cheap tests first: a batch needs two INSERTs in a row.
  if (first + 1 >= n) return 0;
  // Read from the script's tokens in place: no list is made per statement.
  auto is_insert = [this](int k) {
    return Parser.StatementTokenCount(k) > 0 && Parser.StatementToken(k, 0) == "INSERT";
  };
  if (!is_insert(first) || !is_insert(first + 1)) return 0;

  // What each statement of the batch gives.
  struct Done {
    std::string result;
    size_t record_end = 0;  // where its record ends in `records`
  };
  // What the statements passed over, as their own runs note it: by the
  // statement's place in the batch.
  std::vector<std::pair<size_t, Note>> notes;
  std::string unsynced;  // the note when the folder failed to reach the disk
  std::vector<Done> done;
  std::string records;
  std::string header_before_last, header_last;
  std::string table_file;
  std::optional<FileIdentity> table_left, backup_left;
  try {
    // The table the first statement names, as RunStatement finds it.
    auto statement_grid = [&](int k) {
      auto grid = std::make_unique<TStrGrid>();
      grid->DataBasePath = DataBasePath;
      Parser.CopyStatement(k, grid->Parser);
      grid->ReshapeInsert();
      return grid;
    };
    std::string name;
    {
      auto grid = statement_grid(first);
      if (grid->Parser.Count() <= 2) return 0;
      name = UpperCase(grid->Parser.Get(2));
    }
    FolderLock lock(DataBasePath, std::chrono::milliseconds(0));
    if (!lock.Held()) return 0;
    table_file = FindTableFile(TableFileName(name));
    if (table_file.empty() || !IsSafeTableName(table_file)) return 0;
    const std::string table = DataBasePath + table_file;
    FileAccess access;
    if (KindOf(table, &access) != FileKind::kRegular) return 0;

    // Read at places through its descriptor: the layout is proved (see
    // ProveWrittenTable) and the body copied from it as it stands.
    struct Source {
      int fd;
      ~Source() {
        if (fd >= 0) fault::Close(fd);
      }
    } source{fault::Open(table.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (source.fd < 0) return 0;
    const std::optional<WrittenTable> written = ProveWrittenTable(source.fd, table, true);
    if (!written) return 0;
    std::string header = written->header;

    // Each statement as its own pass would run it, on the table the
    // statements before it left.
    std::string block, probe;
    for (int k = first;
         k < n && k - first < kMostStatements && records.size() < kMostRecordBytes; ++k) {
      if (!is_insert(k)) break;
      auto grid = statement_grid(k);
      if (grid->Parser.Count() <= 2 || UpperCase(grid->Parser.Get(2)) != name) break;
      grid->TableFile = table_file;
      std::string next_header = header;
      try {
        if (grid->ParseHeaderLine(header)) {
          if (grid->NextId == INT32_MIN) break;
          next_header = grid->BuildHeaderLine();
        }
        grid->ReadInsertValues();
      } catch (const std::exception&) {
        break;  // the statement reports an error: it runs on its own
      }
      StringList record;
      grid->NewRecordValues(record);
      // A value its field cannot read is refused, which a batch never does.
      if (!UnreadableRecordValue(record, grid->FieldNames, grid->FieldTypes).empty())
        break;
      BuildRecordBlock(record, block);
      if (!ReadsBackPlain(block, probe)) break;
      header_before_last = header;
      header_last = next_header;
      header = next_header;
      records.append(block);
      records.append(kLineEnd);
      // The result reads LastError, which no statement of the batch sets.
      Note note = NoteOnStatement(script, Parser, k, *grid, false);
      if (!note.text.empty()) notes.emplace_back(done.size(), std::move(note));
      done.push_back(Done{grid->InsertResult(), records.size()});
    }
    if (done.size() < 2) return 0;

    // The table after all the batch's inserts and after all but the last,
    // with the body of the table between header and records. Scratch
    // files a killed run left go first, as before any change.
    RemoveScratchFiles(DataBasePath, table_file);
    ScratchFile scratch_table = ScratchFile::Create(DataBasePath, table_file, 0600);
    ScratchFile scratch_backup = ScratchFile::Create(DataBasePath, table_file, 0600);
    // Each a copy of the table with its own header, the records written
    // over its closing line.
    CloneWrittenTable(source.fd, *written, scratch_table.Descriptor(), header_last,
                      scratch_table.Path());
    CloneWrittenTable(source.fd, *written, scratch_backup.Descriptor(),
                      header_before_last, scratch_backup.Path());
    TextWriter new_table(scratch_table.Descriptor(), scratch_table.Path());
    TextWriter new_backup(scratch_backup.Descriptor(), scratch_backup.Path());
    new_table.WriteRaw(records);
    new_table.WriteRaw(kClosingLineEnded);
    // The backup is the table as the last statement's pass found it: the
    // header the statement before it wrote back, and the records before.
    new_backup.WriteRaw(
        std::string_view(records).substr(0, done[done.size() - 2].record_end));
    new_backup.WriteRaw(kClosingLineEnded);
    new_table.Sync();
    new_table.Close();
    new_backup.Sync();
    new_backup.Close();
    StampWrittenTable(scratch_table.Descriptor());
    StampWrittenTable(scratch_backup.Descriptor());
    scratch_table.SetAccess(access);
    scratch_backup.SetAccess(access);
    // Both files are whole and on disk: only now does the old backup go,
    // so a batch that fails or is stopped before leaves it as it was. The
    // backup first, as in a single pass: until the table follows, the
    // table is the old one, and the first pass of a run one by one makes
    // the backup anew.
    // Neither goes when another program has put something else in the
    // place of the new table.
    CheckCancel();
    scratch_table.Check();
    const std::string backup = BackupFileName(table);
    if (!scratch_backup.MoveTo(backup)) return 0;
    if (!scratch_table.MoveTo(table)) return 0;
    // Each statement's own pass would have found the folder failing too.
    if (!SyncFolder(DataBasePath)) unsynced = UnsyncedFolder(table_file, errno);
    // What the batch left, taken under its lock, as each pass takes it.
    table_left = IdentifyFile(table);
    backup_left = IdentifyFile(backup);
  } catch (const std::exception&) {
    return 0;
  }

  // Each statement's result, counts, backup and note, as its own pass
  // leaves them.
  size_t next_note = 0;
  for (size_t d = 0; d < done.size(); ++d) {
    const int k = first + static_cast<int>(d);
    NameStatement(script, k);
    const bool clean = CurrentLog().LastError.empty() && !FirstFailure;
    TStrGrid statement;
    statement.SetMessage(done[d].result);
    statement.Changes.added = 1;
    statement.TableFile = table_file;
    if (table_left && backup_left) {
      statement.BackupFile = BackupFileName(table_file);
      statement.TableLeft = table_left;
      statement.BackupLeft = backup_left;
    }
    TakeStatement(k, clean, statement);
    Note note;
    if (next_note < notes.size() && notes[next_note].first == d)
      note = std::move(notes[next_note++].second);
    if (!unsynced.empty()) AddReason(note, script, Parser, k, unsynced);
    if (!note.text.empty()) Notes.push_back(std::move(note));
  }
  return static_cast<int>(done.size());
}

}  // namespace qv
