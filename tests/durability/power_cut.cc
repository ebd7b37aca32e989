/*
 * Replays a recorded list of file events over a model of one folder and, before the first event
 * and after each one, builds the states a power cut there could leave on disk. The model keeps
 * file bytes apart from folder entries, and for both keeps what programs see apart from what a
 * finished sync has put down. Each state is compared with the folder before and after the change,
 * and a mismatch becomes a line of the report. At the end the replay must arrive at the folder
 * really left, which shows that the events tell the whole change.
 */
#include "durability/power_cut.h"

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "engine/table_files.h"

namespace qv::testing {

namespace fs = std::filesystem;

// Subfolders are skipped, not descended into. Binary mode keeps line endings as they are, since
// contents are later compared byte for byte.
FolderFiles FilesOf(const std::string& folder) {
  FolderFiles files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

namespace {

using Bytes = std::optional<std::string>;

// Real files are numbered by their index from 0, so -1 cannot clash with one.
constexpr int kFolder = -1;  // what a descriptor of the folder itself names

// One file apart from its names: `bytes` is what a reader sees now, `synced` what the last
// finished sync put down. A rename or link touches neither.
struct File {
  std::string bytes;
  std::string synced;
};

// The folder along the change: what a program sees, and what is on disk.
class Model {
 public:
  // What the folder held before the change counts as wholly on disk, bytes and names alike.
  Model(const std::string& folder, const FolderFiles& before)
      : folder_(fs::path(folder).lexically_normal()) {
    for (const auto& [name, bytes] : before) {
      entries_[name] = static_cast<int>(files_.size());
      files_.push_back({bytes, bytes});
    }
    synced_entries_ = entries_;
  }

  void Apply(const fault::Event& e) {
    switch (e.kind) {
      case fault::Event::kOpen:
        Open(e);
        break;
      case fault::Event::kWrite:
        if (File* file = FileOf(e.fd)) {
          // A write past the end first grows the file with zero bytes: 3 bytes at offset 10 of a
          // 4-byte file make it 13 long, with zeros at 4 to 9. Without the growth, replace would
          // throw for an offset beyond the end.
          const size_t at = static_cast<size_t>(e.offset);
          if (file->bytes.size() < at + e.bytes.size())
            file->bytes.resize(at + e.bytes.size());
          file->bytes.replace(at, e.bytes.size(), e.bytes);
        }
        break;
      case fault::Event::kSyncBegin:
        // A sync puts on disk at least what was written before it began.
        if (const auto open = open_.find(e.fd); open != open_.end()) {
          // The contents are copied now and kept under the sync's own number, so writes made while
          // it runs are not taken as synced, and overlapping syncs stay apart.
          pending_[e.sync] = open->second;
          if (open->second == kFolder)
            pending_entries_[e.sync] = entries_;
          else
            pending_bytes_[e.sync] = files_[static_cast<size_t>(open->second)].bytes;
        }
        break;
      case fault::Event::kSyncEnd:
        // A sync whose start was not tracked, such as one of a file outside the folder, is passed
        // over.
        if (const auto sync = pending_.find(e.sync); sync != pending_.end()) {
          if (sync->second == kFolder)
            synced_entries_ = pending_entries_[e.sync];
          else
            files_[static_cast<size_t>(sync->second)].synced = pending_bytes_[e.sync];
        }
        break;
      case fault::Event::kRename:
      case fault::Event::kLink:
      case fault::Event::kUnlink:
        Names(e);
        break;
    }
  }

  // The state with files as written or as synced, and the folder's
  // entries as they stand or as synced.
  FolderFiles State(bool written, bool entries) const {
    // A synced name does not bring its bytes along: a new file of 5 written bytes whose folder
    // alone was synced appears here as empty when `written` is false.
    FolderFiles state;
    for (const auto& [name, id] : entries ? entries_ : synced_entries_) {
      const File& file = files_[static_cast<size_t>(id)];
      state[name] = written ? file.bytes : file.synced;
    }
    return state;
  }

 private:
  // The name within the folder a path gives; empty for the folder itself,
  // nullopt for a path elsewhere.
  std::optional<std::string> NameOf(const std::string& path) const {
    fs::path p = fs::path(path).lexically_normal();
    // A folder given with a closing slash keeps it after normalising, so "/a/b" must be matched
    // with "/a/b/" too; the parent test below does the same.
    if (p == folder_ || p.string() + "/" == folder_.string()) return std::string();
    if (p.parent_path() == folder_ || p.parent_path().string() + "/" == folder_.string())
      return p.filename().string();
    return std::nullopt;
  }

  void Open(const fault::Event& e) {
    // Descriptor numbers are used again after a close. The old meaning goes even when the new path
    // lies elsewhere, or later writes would land in the wrong file.
    open_.erase(e.fd);
    const std::optional<std::string> name = NameOf(e.path);
    if (!name) return;
    if (name->empty()) {
      open_[e.fd] = kFolder;
      return;
    }
    auto entry = entries_.find(*name);
    if (entry == entries_.end()) {
      if (!(e.flags & O_CREAT)) return;
      entry = entries_.emplace(*name, static_cast<int>(files_.size())).first;
      files_.emplace_back();
    }
    // Only the visible bytes are cleared; the synced ones stay until a sync of the file ends.
    if (e.flags & O_TRUNC) files_[static_cast<size_t>(entry->second)].bytes.clear();
    open_[e.fd] = entry->second;
  }

  File* FileOf(int fd) {
    const auto open = open_.find(fd);
    if (open == open_.end() || open->second == kFolder) return nullptr;
    // The pointer is good only until the next file is added, as the vector may then move.
    return &files_[static_cast<size_t>(open->second)];
  }

  void Names(const fault::Event& e) {
    const std::optional<std::string> from = NameOf(e.path);
    if (!from || from->empty()) return;
    const auto source = entries_.find(*from);
    if (source == entries_.end()) return;
    if (e.kind == fault::Event::kUnlink) {
      // Only the name goes. The file keeps its place, because the synced entries or an open
      // descriptor may still refer to its index.
      entries_.erase(source);
      return;
    }
    const int id = source->second;
    const std::optional<std::string> to = NameOf(e.to);
    if (to && !to->empty()) {
      const auto target = entries_.find(*to);
      // Renaming a name over another name of the same file changes nothing.
      if (e.kind == fault::Event::kRename && target != entries_.end() &&
          target->second == id)
        return;
      // After a link both names give the same index, so a write through one shows under the other.
      // A rename to a place outside the folder skips this and just loses the old name.
      entries_[*to] = id;
    }
    if (e.kind == fault::Event::kRename && to != from) entries_.erase(*from);
  }

  fs::path folder_;
  std::vector<File> files_;
  std::map<std::string, int> entries_;
  std::map<std::string, int> synced_entries_;
  std::map<int, int> open_;  // descriptor: file, or kFolder
  std::map<int64_t, int> pending_;
  std::map<int64_t, std::string> pending_bytes_;
  std::map<int64_t, std::map<std::string, int>> pending_entries_;
};

std::string Describe(const fault::Event& e) {
  switch (e.kind) {
    case fault::Event::kOpen:
      return "open " + e.path + ((e.flags & O_CREAT) ? " (create)" : "");
    case fault::Event::kWrite:
      return "write " + std::to_string(e.bytes.size()) + " bytes at " +
             std::to_string(e.offset) + " of " + e.path;
    case fault::Event::kSyncBegin:
      return "sync of " + e.path + " asked";
    case fault::Event::kSyncEnd:
      return "sync done";
    case fault::Event::kRename:
      return "rename " + e.path + " to " + e.to;
    case fault::Event::kLink:
      return "link " + e.path + " as " + e.to;
    case fault::Event::kUnlink:
      return "delete " + e.path;
  }
  return "";
}

// A missing file gives nullopt, which differs from an empty file.
Bytes At(const FolderFiles& files, const std::string& name) {
  const auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

std::string Show(const Bytes& bytes, const FolderFiles& before, const FolderFiles& after,
                 const std::string& name) {
  if (!bytes) return "missing";
  if (bytes == At(before, name)) return "as before";
  if (bytes == At(after, name)) return "as after";
  for (const auto& [other, content] : before)
    if (content == *bytes) return "as " + other + " before";
  return std::to_string(bytes->size()) + " other bytes";
}

// Why `state` reads as neither the old folder nor the new; empty when it
// reads as one of them.
std::string Fault(const FolderFiles& state, const FolderFiles& before,
                  const FolderFiles& after, const std::string& table_file) {
  const std::string backup_file = BackupFileName(table_file);
  const Bytes table = At(state, table_file), backup = At(state, backup_file);
  const Bytes old_table = At(before, table_file), old_backup = At(before, backup_file);
  const Bytes new_table = At(after, table_file), new_backup = At(after, backup_file);
  // Beside the old table the backup may be the old one, a copy of the old table or the new one;
  // beside the new table only the new backup will do. Missing files compare as equal, so a table
  // not there before may still be absent.
  const bool pair_ok =
      (table == old_table &&
       (backup == old_backup || backup == old_table || backup == new_backup)) ||
      (table == new_table && backup == new_backup);
  if (!pair_ok)
    return table_file + " " + Show(table, before, after, table_file) + ", " +
           backup_file + " " + Show(backup, before, after, backup_file);
  std::set<std::string> names;
  // Names come from all three folders, so that a file lost from the state is noticed as well as
  // one that should not be there.
  for (const FolderFiles* files : {&state, &before, &after})
    for (const auto& entry : *files) names.insert(entry.first);
  for (const std::string& name : names) {
    if (name.starts_with('.') || name == table_file || name == backup_file) continue;
    // Each other file may be old or new by itself, whatever the table is.
    const Bytes bytes = At(state, name);
    if (bytes != At(before, name) && bytes != At(after, name))
      return name + " " + Show(bytes, before, after, name);
  }
  return "";
}

}  // namespace

PowerCutReport CheckPowerCuts(const std::string& folder, const FolderFiles& before,
                              const std::vector<fault::Event>& events,
                              const FolderFiles& after, const std::string& table_file) {
  PowerCutReport report;
  Model model(folder, before);
  // The order follows the bits of `s` below: bit 0 takes files as written, bit 1 the entries as
  // they stand.
  static const char* const kStates[] = {
      "files and folder as synced", "files as written, folder as synced",
      "files as synced, folder as it stands", "files and folder as they stand"};
  // The step k = 0 checks the folder before any event, so 3 events give 4 × 4 = 16 states.
  for (size_t k = 0; k <= events.size(); ++k) {
    if (k > 0) model.Apply(events[k - 1]);
    for (int s = 0; s < 4; ++s) {
      ++report.states;
      const std::string fault =
          Fault(model.State(s & 1, s & 2), before, after, table_file);
      if (!fault.empty())
        report.failures.push_back("cut after " +
                                  (k == 0 ? std::string("nothing")
                                          : "event " + std::to_string(k) + " (" +
                                                Describe(events[k - 1]) + ")") +
                                  ", " + kStates[s] + ": " + fault);
    }
  }
  // Scratch names, those with a leading dot, are left out on both sides here, as they are in the
  // check of each state.
  FolderFiles replayed = model.State(true, true), left = after;
  std::erase_if(replayed, [](const auto& e) { return e.first.starts_with('.'); });
  std::erase_if(left, [](const auto& e) { return e.first.starts_with('.'); });
  if (replayed != left)
    report.failures.push_back("the record does not replay to the folder left");
  return report;
}

}  // namespace qv::testing
