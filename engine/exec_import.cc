#include "engine/exec_import.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "engine/append_point.h"
#include "engine/catalog.h"
#include "engine/log_file.h"
#include "engine/new_table_file.h"
#include "engine/str_grid.h"
#include "engine/table_files.h"
#include "engine/table_layout.h"
#include "engine/value_types.h"
#include "engine/whole_number.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qv {

namespace {

// Record blocks are made, and written, in pieces of about this size, so
// that the file system starts writing the first back while the later ones
// are made.
constexpr size_t kPiece = size_t{4} << 20;

}  // namespace

TableImport::TableImport(const std::string& folder, const std::string& name)
    : folder_(folder) {
  // The whole change holds the folder's lock, from reading the table's
  // header to putting the new table in place.
  lock_ = std::make_unique<FolderLock>(folder);
  if (!lock_->Held()) throw ImportRefused(ImportRefused::kLocked, lock_->Failure());
  file_ = FindTable(folder, name);
  exists_ = !file_.empty();
  if (!exists_) file_ = TableFileName(name);
  // A killed run's scratch files of this table (an import into a new
  // table included) go first, as before every change; under the lock no
  // other run is using them.
  if (IsSafeTableName(file_)) RemoveScratchFiles(folder, file_);
  if (!exists_) return;
  const std::optional<bool> file = IsFile(folder + file_);
  if (!file || !*file) throw ImportRefused(ImportRefused::kNotATableFile, folder + file_);
  const TableScan scan(folder + file_);
  names_ = scan.FieldNameTexts();
  types_ = scan.FieldTypeTexts();
  last_id_ = scan.LastId().value_or(-1);
  IndexNames();
}

TableImport::~TableImport() = default;

void TableImport::DefineTable(std::vector<std::string> names,
                              std::vector<std::string> types) {
  names_ = std::move(names);
  types_ = std::move(types);
  IndexNames();
  column_of_field_.clear();
  for (size_t i = 0; i < names_.size(); ++i)
    column_of_field_.push_back(static_cast<int>(i));
}

void TableImport::IndexNames() {
  by_name_.clear();
  by_name_.reserve(names_.size());
  for (size_t f = 0; f < names_.size(); ++f)
    by_name_.emplace(UpperCase(names_[f]), static_cast<int>(f));  // the first stays
}

int TableImport::FieldOf(std::string_view name) const {
  const auto it = by_name_.find(UpperCase(name));
  return it == by_name_.end() ? -1 : it->second;
}

void TableImport::MapColumns(const std::vector<std::string>& columns) {
  column_of_field_.assign(names_.size(), -1);
  for (size_t c = 0; c < columns.size(); ++c) {
    const int field = FieldOf(columns[c]);
    if (field >= 0) column_of_field_[size_t(field)] = static_cast<int>(c);
  }
  ids_given_ = !names_.empty() && IsAutoinc(0) && column_of_field_[0] < 0;
}

bool TableImport::IsAutoinc(size_t field) const {
  return field < types_.size() && SameText(types_[field], "autoinc");
}

bool TableImport::Streams() const {
  if (exists_) return false;
  for (const std::string& type : types_)
    if (Contains(type, "autoinc")) return false;
  return true;
}

// The lastid the header holds, read as INSERT reads it.
TableImport::Result TableImport::Add(ImportRows& rows) {
  Result result;
  if (exists_) {
    // Read once, checked as the blocks are written, where the header is
    // known first; else checked whole in a first pass and, where the rows
    // can be read again, streamed into the new table rather than held.
    if (HeaderKnownFirst(rows)) {
      AppendToTable(&rows, true);
    } else if (CheckFirst(rows)) {
      AppendToTable(&rows);
    } else {
      MakeBlocks(rows, nullptr);
      AppendToTable(nullptr);
    }
    result.backup = true;
  } else {
    result.backup = CreateTable(rows);
  }
  result.records = records_;
  return result;
}

bool TableImport::HeaderKnownFirst(ImportRows& rows) {
  if (names_.empty() || !IsAutoinc(0)) {
    // The header is written back as it stands (its lastid read as INSERT
    // reads it), whatever the rows hold.
    new_last_id_ = last_id_;
    counted_ = -1;
    return true;
  }
  if (!ids_given_) return false;  // the largest id a row gives
  const std::optional<int64_t> rows_counted = rows.CountRows();
  // Running out of ids is refused by the pass that checks first.
  if (!rows_counted || int64_t(last_id_) + *rows_counted > INT32_MAX) return false;
  counted_ = *rows_counted;
  new_last_id_ = static_cast<int32_t>(last_id_ + counted_);
  return true;
}

bool TableImport::CheckFirst(ImportRows& rows) {
  if (!rows.Rewind()) return false;
  MakeBlocks(rows, nullptr, Pass::kCheckOnly);
  return true;
}

void TableImport::WriteRows(ImportRows& rows, TextWriter& sink, bool again) {
  // The header was written from the first pass or the count: the rows met
  // now must be as many, with the same last id.
  const int64_t expected = again ? records_ : counted_;
  const int32_t last_id = new_last_id_;
  if (again && !rows.Rewind())
    throw InOutError("the rows to import cannot be read again");
  records_ = 0;
  MakeBlocks(rows, &sink,
             again && rows.ReadAgainAsBefore() ? Pass::kMakeChecked : Pass::kMake);
  if ((expected >= 0 && records_ != expected) || new_last_id_ != last_id)
    throw InOutError("the rows to import changed while they were imported");
}

namespace {

// Where a value holds a byte the table layout cannot hold as it stands
// (a "<" would end the value when it is read back, a line break would
// split the field's line), or its size when it holds none.
size_t UnstorableAt(std::string_view value) {
  const char* const end = value.data() + value.size();
  const char* const bad = FindAnyByte(value.data(), end, '<', '\r', '\n');
  return bad ? size_t(bad - value.data()) : value.size();
}

// The text of an id that counts up by one: most steps change its last
// digit only, where writing the number anew costs a division per digit.
class CountingId {
 public:
  explicit CountingId(int64_t first) { Set(first); }
  int64_t Value() const { return value_; }
  std::string_view Text() const { return {digits_ + start_, sizeof digits_ - start_}; }
  void Next() {
    if (value_++ < 0) {
      Set(value_);  // a sign to lose: written anew
      return;
    }
    size_t at = sizeof digits_;
    while (at > start_ && digits_[at - 1] == '9') digits_[--at] = '0';
    if (at == start_)
      digits_[--start_] = '1';
    else
      ++digits_[at - 1];
  }

 private:
  void Set(int64_t value) {
    value_ = value;
    char text[sizeof digits_];
    const auto made = std::to_chars(text, text + sizeof text, value);
    const size_t length = size_t(made.ptr - text);
    start_ = sizeof digits_ - length;
    std::memcpy(digits_ + start_, text, length);
  }

  int64_t value_ = 0;
  char digits_[24];  // the text ends at the end, from start_
  size_t start_ = 0;
};

char* Put(char* to, std::string_view bytes) {
  // An empty value may have no bytes at all to point at.
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
  return to + bytes.size();
}

}  // namespace

void TableImport::MakeBlocks(ImportRows& rows, TextWriter* sink, Pass pass) {
  const bool check_only = pass == Pass::kCheckOnly;
  const bool checked = pass == Pass::kMakeChecked;
  // The blocks are about three times the rows' text: grown once, not by
  // doubling.
  if (!check_only)
    blocks_.reserve(sink ? kPiece + (size_t{1} << 16)
                         : rows.SizeHint() * 3 + (size_t{1} << 16));
  int64_t next_id = int64_t(last_id_) + 1;
  int32_t largest_id = last_id_;
  const size_t n = names_.size();
  // What each field's type asks of its values, looked up once.
  std::vector<ValueKind> kinds(n, ValueKind::kAny);
  for (size_t f = 0; f < n && f < types_.size(); ++f) kinds[f] = KindOfType(types_[f]);
  // The fixed pieces of a block with their line ends.
  constexpr std::string_view record_start = kRecordLineEnded;
  constexpr std::string_view record_end = kRecordEndLineEnded;
  constexpr std::string_view field_end = kFieldCloseEnded;
  const size_t fixed = record_start.size() + record_end.size() +
                       n * (kFieldOpen.size() + field_end.size());
  const bool autoinc = !names_.empty() && IsAutoinc(0);
  // The row's values in the order of the fields (empty for a field no
  // column fills), the given id in the text of its own.
  std::vector<std::string_view> values(n);
  CountingId id(next_id);
  while (const ImportRow* row = rows.Next()) {
    // The id's text moves on once the block before, which may show it, is made.
    if (ids_given_ && id.Value() < next_id) id.Next();
    const bool unusable = !row->unusable.empty();
    size_t size = fixed;
    size_t longest = 0;
    for (size_t f = 0; f < n; ++f) {
      const int column = column_of_field_[f];
      std::string_view value;
      if (f == 0 && ids_given_) {
        if (next_id > INT32_MAX)
          throw ImportRefused(ImportRefused::kNoIdLeft, "no auto-increment id left",
                              rows.Row());
        value = id.Text();
        ++next_id;
      } else if (column >= 0) {
        if (unusable && row->unusable[size_t(column)]) rows.RefuseValue(size_t(column));
        value = row->values[size_t(column)];
        // A pass over rows checked before looks at none of this: should
        // the rows not be those, their end raises, and the table file the
        // pass was writing is thrown away.
        if (!checked) {
          // Values are stored as they stand, so none may hold a byte the
          // layout reads otherwise.
          const size_t bad = UnstorableAt(value);
          if (bad < value.size())
            throw ImportRefused(ImportRefused::kUnstorableValue,
                                std::string(1, value[bad]), rows.Row(), size_t(column));
          // A value its field's type cannot read is refused, as INSERT
          // refuses it.
          if (!Readable(kinds[f], value))
            throw ImportRefused(ImportRefused::kUnreadableValue,
                                UnreadableValue(value, names_[f], types_[f]), rows.Row(),
                                size_t(column));
          // An id given for the auto-increment field counts: later inserts
          // go on after the largest.
          if (f == 0 && autoinc) {
            try {
              const int32_t id = StrToInt(value);
              if (id > largest_id) largest_id = id;
            } catch (const ConvertError&) {
            }
          }
        }
      }
      values[f] = value;
      size += value.size();
      longest = std::max(longest, value.size());
    }
    ++records_;
    if (check_only) continue;
    if (sink && longest >= kPiece) {
      // A long value goes to the table from where it lies, after the
      // blocks so far, instead of a copy of it among them.
      blocks_ += record_start;
      for (size_t f = 0; f < n; ++f) {
        blocks_ += kFieldOpen;
        if (values[f].size() >= kPiece) {
          sink->WriteRaw(blocks_);
          blocks_.clear();
          sink->WriteRaw(values[f]);
        } else {
          blocks_ += values[f];
        }
        blocks_ += field_end;
      }
      blocks_ += record_end;
    } else {
      // The block's room is made once and its pieces put in place.
      const size_t at = blocks_.size();
      blocks_.resize(at + size);
      char* to = blocks_.data() + at;
      to = Put(to, record_start);
      for (size_t f = 0; f < n; ++f) {
        to = Put(to, kFieldOpen);
        to = Put(to, values[f]);
        to = Put(to, field_end);
      }
      Put(to, record_end);
    }
    if (sink && blocks_.size() >= kPiece) {
      // The piece itself is handed to the writer, not copied.
      sink->WriteOwned(blocks_);
      blocks_.reserve(kPiece + (size_t{1} << 16));
    }
  }
  if (sink) {
    sink->WriteRaw(blocks_);
    blocks_.clear();
  }
  if (ids_given_)
    new_last_id_ = static_cast<int32_t>(next_id - 1);
  else if (!checked)
    new_last_id_ = largest_id;
}

void TableImport::WriteBlocks(TextWriter& target) const {
  const std::string_view blocks = blocks_;
  for (size_t at = 0; at < blocks.size(); at += kPiece)
    target.WriteRaw(blocks.substr(at, kPiece));
}

std::string TableImport::HeaderLine(int32_t next_id) const {
  TStrGrid grid;
  for (const std::string& name : names_) grid.FieldNames.Add(name);
  for (const std::string& type : types_) grid.FieldTypes.Add(type);
  grid.NextId = next_id;
  return grid.BuildHeaderLine();
}

std::optional<std::string> TableImport::NewHeader(std::string_view header) const {
  TStrGrid grid;
  if (!grid.ParseHeaderLine(std::string(header)) && !ids_given_) return std::nullopt;
  grid.NextId = new_last_id_;
  return grid.BuildHeaderLine();
}

// The rewrite pass INSERT goes through: the header gets the new lastid,
// the blocks go in before the closing line (see AppendPoint).
void TableImport::AppendToTable(ImportRows* rows, bool once) {
  TStrGrid grid;
  grid.DataBasePath = folder_;
  grid.TableFile = file_;
  // A failed pass logs its error, as a statement's does.
  TLogFile& log = CurrentLog();
  log.LastError.clear();
  // A table in the written layout takes the short way: its header as the
  // pass below writes it, the blocks before its closing line.
  TStrGrid::AppendSteps append;
  append.header = [this](std::string_view header) {
    return NewHeader(header).value_or(std::string(header));
  };
  // A refusal the one pass meets (a value, a row, the rows' own) gives
  // the pass up and is raised as it was, after the pass has removed what
  // it made; the pass's own failures (a write, a stop) it logs and
  // reports as any pass's.
  std::exception_ptr refused;
  const auto blocks = [this, rows, once, &refused](TextWriter& out) {
    if (!rows) {
      WriteBlocks(out);
    } else if (!once) {
      WriteRows(*rows, out, true);
    } else {
      try {
        WriteRows(*rows, out, false);
      } catch (const InOutError&) {
        throw;
      } catch (...) {
        refused = std::current_exception();
        throw TStrGrid::PassAbandoned();
      }
    }
  };
  append.blocks = [&](TextWriter& out) {
    blocks(out);
    return true;  // no block holds a "<", CR or LF in a value
  };
  // The blocks go before the first closing line only.
  AppendPoint point(false);
  bool no_closing_line = false;
  bool written = false;
  try {
    written = grid.RewritePass(
        [&](std::string_view line, TextReader& source, TextWriter& target) {
          return point.Handle(
              line, source, target,
              [this](std::string_view header, TextReader& from, TextWriter& out) {
                if (const std::optional<std::string> line = NewHeader(header))
                  out.WriteLine(*line);
                else
                  from.KeepLine();  // as it was read
              },
              [&](TextWriter& out) { blocks(out); });
        },
        // Without a closing line the records would be written nowhere: the
        // pass fails, leaving the table and its backup as they were.
        [&] {
          if (point.Reached()) return;
          no_closing_line = true;
          throw InOutError("The table has no closing line");
        },
        &append);
  } catch (const TStrGrid::PassAbandoned&) {
    std::rethrow_exception(refused);
  }
  if (!written) {
    CheckCancel();
    if (no_closing_line) throw ImportRefused(ImportRefused::kNoClosingLine, file_);
    throw std::runtime_error(std::string(log.LastError));
  }
}

// A new table is written whole under a scratch name and given its name in
// one step that never replaces an entry; its backup is the empty table,
// so that Undo leaves the table as CREATE TABLE made it.
bool TableImport::CreateTable(ImportRows& rows) {
  const std::string path = folder_ + file_;
  ScratchFile scratch = WriteScratchTable(folder_, file_, [&](TextWriter& file) {
    if (Streams()) {
      file.WriteLine(HeaderLine(-1));
      MakeBlocks(rows, &file);
    } else if (CheckFirst(rows)) {
      // The header needs the last id, which the first pass has found.
      file.WriteLine(HeaderLine(new_last_id_));
      WriteRows(rows, file, true);
    } else {
      MakeBlocks(rows, nullptr);
      file.WriteLine(HeaderLine(new_last_id_));
      WriteBlocks(file);
    }
  });
  ScratchFile empty = WriteScratchTable(
      folder_, file_, [&](TextWriter& file) { file.WriteLine(HeaderLine(-1)); });
  CheckCancel();
  if (!scratch.MoveNoReplace(path)) throw InOutError("Cannot create " + path);
  // The table is in place. Should its backup fail, the import stands,
  // and Undo offers nothing.
  bool backup = false;
  try {
    backup = empty.MoveTo(BackupFileName(path));
  } catch (const InOutError&) {
    // Another program put something at the empty table's name: the backup
    // is not made, and what stands there is left alone.
  }
  SyncFolder(folder_);
  return backup;
}

}  // namespace qv
