#include "app/cli/csv_import.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/catalog.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "engine/value_types.h"
#include "engine/whole_number.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/folder_lock.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qv::app {
namespace {

constexpr const char* kProlog = "<?xml version='1.0' encoding='ISO-8859-1'?>";
constexpr const char* kClosing = "</table>";

// A refusal: the import stops and writes nothing.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string ReadFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  auto fail = [&path] {
    return Refusal("cannot read " + path + ": " + std::strerror(errno));
  };
  if (!file) throw fail();
  std::string text;
  struct stat info;
  if (::fstat(::fileno(file.get()), &info) == 0 && info.st_size > 0)
    text.reserve(static_cast<size_t>(info.st_size));
  char buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, file.get())) > 0) text.append(buf, got);
  if (std::ferror(file.get())) throw fail();
  return text;
}

// Cuts CSV text into rows of fields, RFC 4180: fields are separated by
// commas and rows by CR LF (LF alone is taken too); a field in double
// quotes may hold commas, line breaks and doubled double quotes.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // The next row's fields (views into the text, or into `unquoted_` for
  // fields that had doubled quotes); false at the end of the text.
  bool Next(std::vector<std::string_view>& fields) {
    fields.clear();
    if (pos_ >= text_.size()) return false;
    ++row_;
    scratch_used_ = 0;
    for (;;) {
      fields.push_back(Field());
      if (pos_ >= text_.size()) return true;
      const char c = text_[pos_++];
      if (c == ',') continue;
      if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
      return true;  // a line end
    }
  }
  int64_t Row() const { return row_; }

 private:
  std::string_view Field() {
    if (pos_ < text_.size() && text_[pos_] == '"') {
      const size_t start = ++pos_;
      bool doubled = false;
      for (;;) {
        const size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos)
          throw Refusal("row " + std::to_string(row_) + ": a quoted field is not closed");
        if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
          doubled = true;
          pos_ = quote + 2;
          continue;
        }
        pos_ = quote + 1;
        if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\r' &&
            text_[pos_] != '\n')
          throw Refusal(
              "row " + std::to_string(row_) +
              ": a quoted field is followed by more than a comma or a line end");
        const std::string_view inside = text_.substr(start, quote - start);
        if (!doubled) return inside;
        return Undouble(inside);
      }
    }
    size_t stop = pos_;
    while (stop < text_.size() && text_[stop] != ',' && text_[stop] != '\r' &&
           text_[stop] != '\n')
      ++stop;
    const std::string_view field = text_.substr(pos_, stop - pos_);
    pos_ = stop;
    return field;
  }

  // The field with each doubled quote made one, kept until the next row.
  std::string_view Undouble(std::string_view inside) {
    if (scratch_used_ == scratch_.size()) scratch_.emplace_back();
    std::string& out = scratch_[scratch_used_++];
    out.clear();
    for (size_t i = 0; i < inside.size(); ++i) {
      out += inside[i];
      if (inside[i] == '"') ++i;
    }
    return out;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int64_t row_ = 0;
  std::vector<std::string> scratch_;
  size_t scratch_used_ = 0;
};

bool KnownType(const std::string& type) {
  return type == "autoinc" || type == "integer" || type == "float" || type == "string" ||
         type == "datetime";
}

// What a field name must not hold: the header line lists names in one
// double-quoted attribute, split at commas and read at blanks.
bool BadNameChar(char c) {
  return c == ',' || c == '"' || c == '<' || c == '>' || c == '\r' || c == '\n' ||
         c == ' ' || c == '\t' || c == '\0';
}

// Everything the import needs to know of the target table.
struct Target {
  std::string file;  // the table file's name; new: NAME.xml
  bool exists = false;
  std::vector<std::string> names;
  std::vector<std::string> types;
  int32_t last_id = -1;  // the header's lastid (the last id given)
  bool has_last_id = false;
  // Per table field: the CSV column that fills it, or -1.
  std::vector<int> column_of_field;
  bool ids_given = false;  // the first field is autoinc and no column fills it
};

class Import {
 public:
  Import(Session& session, const std::string& csv_file, const std::string& table,
         const std::string& types)
      : s_(session), csv_file_(csv_file), table_(table), types_(types) {}

  int Run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::ostream& err = s_.Err();
    ClearCancel();
    try {
      Check();
      // The whole change holds the folder's lock, from reading the table's
      // header to putting the new table in place.
      const FolderLock lock(s_.database);
      if (!lock.Held())
        throw Refusal("cannot lock " + s_.database + ": " + lock.Failure());
      Prepare();
      Write();
    } catch (const CancelledError&) {
      ClearCancel();
      err << kProgram << "import interrupted; the table is as it was\n";
      return kExitInterrupted;
    } catch (const Refusal& e) {
      err << kProgram << "import refused, nothing written: " << e.what() << '\n';
      return kExitRunError;
    } catch (const std::exception& e) {
      err << kProgram
          << "import failed, the table is as it was: " << s_.text.Out(e.what()) << '\n';
      return kExitRunError;
    }
    if (s_.stats) {
      const int64_t ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
              .count();
      TStrGrid::ChangeCounts changes;
      changes.added = rows_;
      err << Session::StatsLine(0, changes, ms) << '\n';
    }
    err << rows_ << (rows_ == 1 ? " record" : " records") << " imported into "
        << s_.text.Out(TableNameOf(target_.file)) << '\n';
    return kExitOk;
  }

 private:
  void Check() {
    if (table_.empty() || !IsSafeTableName(table_))
      throw Refusal("'" + s_.text.Out(table_) + "' cannot be a table name");
    if (!types_.empty()) {
      size_t start = 0;
      for (;;) {
        const size_t comma = types_.find(',', start);
        std::string type = types_.substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!KnownType(type))
          throw Refusal("unknown type '" + type +
                        "' in --types (use autoinc, integer, float, string or datetime)");
        given_types_.push_back(type);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }

  // Reads the table's header and the whole CSV, and builds the record
  // blocks to add.
  void Prepare() {
    target_.file = FindTable(s_.database, table_);
    target_.exists = !target_.file.empty();
    if (target_.exists) {
      const std::optional<bool> file = IsFile(s_.database + target_.file);
      if (!file || !*file)
        throw Refusal(s_.database + target_.file + " is not a table file");
      TableScan scan(s_.database + target_.file);
      for (int i = 0; i < scan.FieldNames().Count(); ++i)
        target_.names.push_back(scan.FieldNames().Get(i));
      for (int i = 0; i < scan.FieldTypes().Count(); ++i)
        target_.types.push_back(scan.FieldTypes().Get(i));
      if (!given_types_.empty())
        throw Refusal("--types is for a new table; " + s_.text.Out(table_) + " exists");
    } else {
      target_.file = table_ + ".xml";
    }

    csv_ = ReadFile(csv_file_);
    std::string_view text = csv_;
    if (s_.text.utf8 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    reader_.emplace(text);
    CsvReader& reader = *reader_;
    std::vector<std::string_view> fields;
    if (!reader.Next(fields))
      throw Refusal(csv_file_ + " is empty: its first row names the fields");
    std::vector<std::string> columns;
    for (size_t c = 0; c < fields.size(); ++c) {
      std::string name = Convert(fields[c], 1, c, "");
      if (name.empty())
        throw Refusal("row 1, column " + std::to_string(c + 1) + ": no field name");
      for (char ch : name)
        if (BadNameChar(ch))
          throw Refusal("row 1, column " + std::to_string(c + 1) + ": the field name '" +
                        s_.text.Out(name) +
                        "' holds a character a table's field names cannot hold");
      for (const std::string& seen : columns)
        if (SameText(seen, name))
          throw Refusal("row 1: the field name '" + s_.text.Out(name) +
                        "' is given twice");
      columns.push_back(name);
    }
    MapColumns(columns);
    if (target_.exists) ReadLastId();
    columns_ = std::move(columns);
  }

  // Whether the new table's records can go to its file as they are read:
  // its header then needs no last id, which only the last record gives.
  bool Streams() const {
    if (target_.exists) return false;
    for (const std::string& type : target_.types)
      if (Contains(type, "autoinc")) return false;
    return true;
  }

  // Reads the CSV's records and makes their record blocks, kept whole in
  // memory, or, with a `sink`, handed to it in pieces as they are made.
  void ParseRows(TextWriter* sink) {
    constexpr size_t kPiece = size_t{4} << 20;
    CsvReader& reader = *reader_;
    const std::vector<std::string>& columns = columns_;
    std::vector<std::string_view> fields;
    // The blocks are about three times the CSV: grown once, not by doubling.
    blocks_.reserve(sink ? kPiece + (size_t{1} << 16)
                         : csv_.size() * 3 + (size_t{1} << 16));
    int64_t next_id = int64_t(target_.last_id) + 1;
    int32_t largest_id = target_.last_id;
    const size_t n = target_.names.size();
    // What each field's type asks of its values, looked up once.
    std::vector<ValueKind> kinds(n, ValueKind::kAny);
    for (size_t f = 0; f < n && f < target_.types.size(); ++f)
      kinds[f] = KindOfType(target_.types[f]);
    std::string value;
    while (reader.Next(fields)) {
      if ((reader.Row() & 0xFFF) == 0) CheckCancel();
      if (fields.size() != columns.size())
        throw Refusal("row " + std::to_string(reader.Row()) + " has " +
                      std::to_string(fields.size()) +
                      (fields.size() == 1 ? " field" : " fields") + ", the first row " +
                      std::to_string(columns.size()));
      blocks_ += "\t<record>\r\n";
      for (size_t f = 0; f < n; ++f) {
        blocks_ += "\t\t<field>";
        const int column = target_.column_of_field[f];
        if (f == 0 && target_.ids_given) {
          if (next_id > INT32_MAX)
            throw Refusal("no auto-increment id left for row " +
                          std::to_string(reader.Row()));
          blocks_ += std::to_string(next_id++);
        } else if (column >= 0) {
          const size_t before = blocks_.size();
          AppendValue(fields[size_t(column)], reader.Row(), size_t(column), columns);
          // A value its field's type cannot read is refused, as INSERT
          // refuses it.
          const std::string_view stored = std::string_view(blocks_).substr(before);
          if (!Readable(kinds[f], stored))
            throw Refusal(
                Where(reader.Row(), size_t(column), columns[size_t(column)]) + ": " +
                s_.text.Out(UnreadableValue(stored, target_.names[f], target_.types[f])));
          // An id given for the auto-increment field counts: later
          // inserts go on after the largest.
          if (f == 0 && IsAutoinc(0)) {
            try {
              const int32_t id = StrToInt(std::string_view(blocks_).substr(before));
              if (id > largest_id) largest_id = id;
            } catch (const ConvertError&) {
            }
          }
        }
        blocks_ += "</field>\r\n";
      }
      blocks_ += "\t</record>\r\n";
      ++rows_;
      if (sink && blocks_.size() >= kPiece) {
        sink->WriteRaw(blocks_);
        blocks_.clear();
      }
    }
    if (sink) {
      sink->WriteRaw(blocks_);
      blocks_.clear();
    }
    if (target_.ids_given)
      new_last_id_ = static_cast<int32_t>(next_id - 1);
    else
      new_last_id_ = largest_id;
  }

  bool IsAutoinc(size_t field) const {
    return field < target_.types.size() && SameText(target_.types[field], "autoinc");
  }

  void MapColumns(const std::vector<std::string>& columns) {
    if (!target_.exists) {
      target_.names = columns;
      if (!given_types_.empty() && given_types_.size() != columns.size())
        throw Refusal("--types gives " + std::to_string(given_types_.size()) +
                      " types for " + std::to_string(columns.size()) + " fields");
      target_.types = given_types_.empty()
                          ? std::vector<std::string>(columns.size(), "string")
                          : given_types_;
      for (size_t i = 0; i < columns.size(); ++i)
        target_.column_of_field.push_back(static_cast<int>(i));
      return;
    }
    target_.column_of_field.assign(target_.names.size(), -1);
    for (size_t c = 0; c < columns.size(); ++c) {
      bool found = false;
      for (size_t f = 0; f < target_.names.size() && !found; ++f)
        if (SameText(target_.names[f], columns[c])) {
          target_.column_of_field[f] = static_cast<int>(c);
          found = true;
        }
      if (!found)
        throw Refusal("row 1, column " + std::to_string(c + 1) + ": " +
                      s_.text.Out(columns[c]) + " is not a field of table " +
                      s_.text.Out(TableNameOf(target_.file)));
    }
    target_.ids_given =
        !target_.names.empty() && IsAutoinc(0) && target_.column_of_field[0] < 0;
  }

  // The lastid the header holds, read as INSERT reads it.
  void ReadLastId() {
    TextReader source(s_.database + target_.file);
    std::string_view line;
    while (source.ReadLine(line)) {
      if (!TStrGrid::ClassifyLine(line).header) continue;
      TStrGrid grid;
      target_.has_last_id = grid.ParseHeaderLine(std::string(line));
      if (target_.has_last_id) target_.last_id = grid.NextId - 1;
      return;
    }
  }

  std::string Convert(std::string_view field, int64_t row, size_t column,
                      const std::string& column_name) {
    std::string out;
    std::string problem;
    if (s_.text.utf8) {
      if (!AppendUtf8AsLatin1(out, field, problem))
        throw Refusal(Where(row, column, column_name) + ": " + problem);
    } else {
      out.assign(field);
    }
    return out;
  }

  std::string Where(int64_t row, size_t column, const std::string& name) const {
    std::string where =
        "row " + std::to_string(row) + ", column " + std::to_string(column + 1);
    if (!name.empty()) where += " (" + s_.text.Out(name) + ")";
    return where;
  }

  void AppendValue(std::string_view field, int64_t row, size_t column,
                   const std::vector<std::string>& columns) {
    const size_t before = blocks_.size();
    std::string problem;
    if (s_.text.utf8) {
      if (!AppendUtf8AsLatin1(blocks_, field, problem))
        throw Refusal(Where(row, column, columns[column]) + ": " + problem);
    } else {
      blocks_.append(field);
    }
    // Values are stored as they stand: a "<" would end the value when it
    // is read back, and a line break would split the field's line.
    size_t bad = before;
    while (bad < blocks_.size() && blocks_[bad] != '<' && blocks_[bad] != '\r' &&
           blocks_[bad] != '\n')
      ++bad;
    if (bad < blocks_.size())
      throw Refusal(Where(row, column, columns[column]) + ": the value holds " +
                    (blocks_[bad] == '<'    ? "\"<\""
                     : blocks_[bad] == '\r' ? "a CR"
                                            : "a LF") +
                    ", which a table cannot hold");
  }

  // The blocks go out in pieces, so that the file system starts writing
  // the first back while the later ones are handed over.
  void WriteBlocks(TextWriter& target) const {
    constexpr size_t kPiece = size_t{4} << 20;
    const std::string_view blocks = blocks_;
    for (size_t at = 0; at < blocks.size(); at += kPiece)
      target.WriteRaw(blocks.substr(at, kPiece));
  }

  std::string HeaderLine() const {
    TStrGrid grid;
    for (const std::string& name : target_.names) grid.FieldNames.Add(name);
    for (const std::string& type : target_.types) grid.FieldTypes.Add(type);
    grid.NextId = new_last_id_;
    return grid.BuildHeaderLine();
  }

  void Write() {
    if (target_.exists) {
      ParseRows(nullptr);
      AppendToTable();
    } else if (!CreateTable()) {
      s_.Err() << kProgram
               << "no backup of the new table could be made: Undo cannot take "
               << "the import back\n";
      return;
    }
    s_.DataSet().SetUndoState(s_.database, target_.file, target_.file + ".bak");
  }

  // The rewrite pass every change goes through: the header gets the new
  // lastid, the records go in before the closing line.
  void AppendToTable() {
    TStrGrid grid;
    grid.DataBasePath = s_.database;
    grid.TableFile = target_.file;
    // A failed pass logs its error, as a statement's does.
    TLogFile& log = CurrentLog();
    log.LastError.clear();
    bool in_block = false, header_seen = false, closed = false;
    const bool written =
        grid.RewritePass([&](std::string_view line, TextReader&, TextWriter& target) {
          const TStrGrid::LineKinds kinds = TStrGrid::ClassifyLine(line);
          if (kinds.header && !in_block && !header_seen) {
            header_seen = true;
            TStrGrid header;
            if (header.ParseHeaderLine(std::string(line)) || target_.ids_given) {
              header.NextId = new_last_id_;
              target.WriteLine(header.BuildHeaderLine());
              return true;
            }
            return false;
          }
          if (kinds.closing && !in_block && !closed) {
            closed = true;
            WriteBlocks(target);
            target.WriteLine(line);
            return true;
          }
          if (kinds.record_end)
            in_block = false;
          else if (kinds.record)
            in_block = true;
          return false;
        });
    if (!closed && written) {
      // Without a closing line the records were not written; the pass put
      // the table back as it was found, byte for byte.
      throw Refusal("the table file " + target_.file + " has no closing line");
    }
    if (!written) {
      CheckCancel();
      throw std::runtime_error(std::string(log.LastError));
    }
  }

  // A new table is written whole under a scratch name and given its name
  // in one step that never replaces an entry; its backup is the empty
  // table, so that Undo leaves the table as CREATE TABLE made it.
  bool CreateTable() {
    const std::string& folder = s_.database;
    const std::string path = folder + target_.file;
    std::string scratch, empty;
    try {
      scratch = CreateScratchFile(folder, target_.file);
      {
        TextWriter file(scratch);
        file.WriteLine(kProlog);
        if (Streams()) {
          file.WriteLine(HeaderLine());
          ParseRows(&file);
        } else {
          ParseRows(nullptr);
          file.WriteLine(HeaderLine());
          WriteBlocks(file);
        }
        file.WriteLine(kClosing);
        file.Sync();
        file.Close();
      }
      empty = CreateScratchFile(folder, target_.file);
      {
        TextWriter file(empty);
        file.WriteLine(kProlog);
        TStrGrid grid;
        for (const std::string& name : target_.names) grid.FieldNames.Add(name);
        for (const std::string& type : target_.types) grid.FieldTypes.Add(type);
        file.WriteLine(grid.BuildHeaderLine());
        file.WriteLine(kClosing);
        file.Sync();
        file.Close();
      }
      CheckCancel();
      if (!RenameNoReplace(scratch, path)) throw InOutError("Cannot create " + path);
      scratch.clear();
    } catch (...) {
      if (!scratch.empty()) DeleteFile(scratch);
      if (!empty.empty()) DeleteFile(empty);
      throw;
    }
    // The table is in place. Should its backup fail, the import stands,
    // and Undo offers nothing.
    const bool backup = RenameFile(empty, path + ".bak");
    if (!backup) DeleteFile(empty);
    SyncFolder(folder);
    return backup;
  }

  Session& s_;
  const std::string csv_file_;
  const std::string table_;
  const std::string types_;
  std::vector<std::string> given_types_;
  Target target_;
  std::string csv_;
  std::optional<CsvReader> reader_;
  std::vector<std::string> columns_;
  std::string blocks_;
  int64_t rows_ = 0;
  int32_t new_last_id_ = -1;
};

}  // namespace

int ImportCsv(Session& session, const std::string& csv_file, const std::string& table,
              const std::string& types) {
  return Import(session, csv_file, table, types).Run();
}

}  // namespace qv::app
