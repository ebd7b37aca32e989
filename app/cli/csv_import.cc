#include "app/cli/csv_import.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/cli/csv_row_count.h"
#include "app/cli/input_file.h"
#include "engine/catalog.h"
#include "engine/exec_import.h"
#include "engine/table_files.h"
#include "platform/cancel.h"
#include "platform/text.h"

namespace qv::app {
namespace {

// A refusal: the import stops and writes nothing.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Cuts CSV text into rows of fields, RFC 4180: fields are separated by
// commas and rows by CR LF (LF alone is taken too); a field in double
// quotes may hold commas, line breaks and doubled double quotes.
//
// The text is read from the file a piece at a time: the reader holds the
// row it is cutting and what follows it in the piece, so that memory stays
// that of the longest row, whatever the size of the file. A row cut short
// by the end of the piece is cut again once more text has been read.
class CsvReader {
 public:
  // A field of more than `limit` bytes refuses the import. Under a UTF-8
  // locale (`utf8`) a byte order mark before the first row is skipped.
  CsvReader(InputFile& file, std::string path, size_t limit, bool utf8)
      : file_(file), path_(std::move(path)), limit_(limit), utf8_(utf8) {}

  // The next row's fields (views into the text, or into `unquoted_` for
  // fields that had doubled quotes), valid until the next call; false at
  // the end of the text.
  bool Next(std::vector<std::string_view>& fields) {
    for (;;) {
      const size_t start = pos_;
      const int64_t row = row_;
      short_ = false;
      const bool got = TryNext(fields);
      if (!short_) return got;
      pos_ = start;
      row_ = row;
      Refill();
    }
  }
  int64_t Row() const { return row_; }

  // At the end of a reading from the start again: raises unless it met
  // the very bytes the reading before it met.
  void CheckSameAsBefore() const {
    if (!file_.SameAsBefore())
      throw Refusal("cannot read " + path_ + " again: it was changed while it was read");
  }

  // Whether this reading from the start again is held to the one before.
  bool HeldToBefore() const { return file_.HeldToBefore(); }

  // Counts the rows of the text, its first (of field names) among them,
  // from its start without cutting them, and then stands at its start
  // again; none when the text holds a double quote, where counting stops.
  std::optional<int64_t> CountRows() {
    Rewind();
    if (capacity_ < kPiece) Grow(kPiece);
    CsvRowCount count;
    for (;;) {
      const size_t got = ReadInto(buffer_.get(), capacity_);
      if (!got) break;
      count.Add(buffer_.get(), got);
      if (!count.Rows()) break;
    }
    Rewind();
    return count.Rows();
  }

  // Reads the text from its start again, before its first row.
  void Rewind() {
    try {
      file_.Rewind();
    } catch (const InputError& e) {
      throw Refusal("cannot read " + path_ + " again: " + e.what());
    }
    pos_ = end_ = 0;
    eof_ = false;
    bom_checked_ = false;
    row_ = 0;
  }

 private:
  std::string_view Text() const { return std::string_view(buffer_.get(), end_); }

  // Whether `at` is past the text: at its very end, or at the end of what
  // has been read so far, which makes the row short.
  bool End(size_t at) {
    if (at < end_) return false;
    if (!eof_) short_ = true;
    return true;
  }

  // Reads up to `n` bytes of the text into `into`, 0 at its end.
  size_t ReadInto(char* into, size_t n) {
    try {
      return file_.Read(into, n);
    } catch (const InputError& e) {
      throw Refusal("cannot read " + path_ + ": " + e.what());
    }
  }

  // Keeps the bytes from `pos_` on and reads more after them.
  void Refill() {
    if (pos_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    // A row longer than the room left makes the room half as large again
    // as what is held, so that it is cut again only a few times.
    if (capacity_ - end_ < kPiece / 2) Grow(end_ + std::max(kPiece, end_ / 2));
    const size_t got = ReadInto(buffer_.get() + end_, capacity_ - end_);
    end_ += got;
    if (got == 0) eof_ = true;
    if (!bom_checked_ && (end_ >= 3 || eof_)) {
      bom_checked_ = true;
      if (utf8_ && Text().substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }
  }

  // Makes the buffer `size` bytes long, keeping what it holds. A large
  // buffer is grown by remapping its pages (realloc) rather than copying
  // them into a new one, and the new room is left untouched: a row of one
  // huge value is held once, in the pages its text was read into, and not
  // also in the buffer it outgrew or in zeroes nothing was read into.
  void Grow(size_t size) {
    char* grown = static_cast<char*>(std::realloc(buffer_.get(), size));
    if (!grown) throw std::bad_alloc();
    static_cast<void>(buffer_.release());
    buffer_.reset(grown);
    capacity_ = size;
  }

  bool TryNext(std::vector<std::string_view>& fields) {
    fields.clear();
    if (!bom_checked_ && !eof_) {
      short_ = true;
      return false;
    }
    if (End(pos_)) return false;
    ++row_;
    scratch_used_ = 0;
    const std::string_view text = Text();
    for (;;) {
      fields.push_back(Field());
      if (short_) return false;
      if (End(pos_)) return true;
      const char c = text[pos_++];
      if (c == ',') continue;
      if (c == '\r') {
        if (End(pos_)) return true;
        if (text[pos_] == '\n') ++pos_;
      }
      return true;  // a line end
    }
  }

  std::string_view Field() {
    const std::string_view text = Text();
    if (!End(pos_) && text[pos_] == '"') {
      const size_t start = pos_ + 1;
      size_t from = start;
      bool doubled = false;
      for (;;) {
        const size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) {
          if (!eof_) return Short(start, 2);
          throw Refusal("row " + std::to_string(row_) + ": a quoted field is not closed");
        }
        if (End(quote + 1)) {
          if (short_) return Short(start, 2);
        } else if (text[quote + 1] == '"') {
          doubled = true;
          from = quote + 2;
          continue;
        }
        pos_ = quote + 1;
        if (!End(pos_) && text[pos_] != ',' && text[pos_] != '\r' && text[pos_] != '\n')
          throw Refusal(
              "row " + std::to_string(row_) +
              ": a quoted field is followed by more than a comma or a line end");
        if (short_) return Short(start, 2);
        const std::string_view inside = text.substr(start, quote - start);
        return Bounded(doubled ? Undouble(inside) : inside);
      }
    }
    const size_t stop = FieldEnd(pos_);
    if (End(stop) && short_) return Short(pos_, 1);
    const std::string_view field = text.substr(pos_, stop - pos_);
    pos_ = stop;
    return Bounded(field);
  }

  // Where the unquoted field from `at` ends: at the first comma, CR or
  // LF, or at the end of the text read so far. Eight bytes at a time: the
  // fields are short, where a byte at a time costs a branch per byte.
  size_t FieldEnd(size_t at) const {
    const char* const text = buffer_.get();
    const char* const end = FindAnyByte(text + at, text + end_, ',', '\r', '\n');
    return end ? size_t(end - text) : end_;
  }

  // A field that the text read so far cuts short: refused already when it
  // is surely longer than the limit, so that no more of it is read. Its
  // text so far is at most `per_byte` bytes per byte of its value (two
  // where a quote may be doubled).
  std::string_view Short(size_t start, size_t per_byte) {
    short_ = true;
    const std::string_view so_far = Text().substr(start);
    if (so_far.size() / per_byte > limit_) Bounded(so_far);
    return {};
  }

  // The field, unless it is longer than the limit.
  std::string_view Bounded(std::string_view field) const {
    if (field.size() > limit_)
      throw Refusal("row " + std::to_string(row_) + ": a value holds more than " +
                    MiBText(limit_) +
                    ", the limit of a value (--max-input MIB raises it)");
    return field;
  }

  // The field with each doubled quote made one, kept until the next row.
  std::string_view Undouble(std::string_view inside) {
    if (scratch_used_ == scratch_.size()) scratch_.emplace_back();
    std::string& out = scratch_[scratch_used_++];
    // Room for the whole value at once: grown by doubling, a huge value
    // would be held in the old and the new string together.
    out.clear();
    out.reserve(inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
      out += inside[i];
      if (inside[i] == '"') ++i;
    }
    return out;
  }

  // The text is read in pieces of about this size.
  static constexpr size_t kPiece = size_t{1} << 20;

  InputFile& file_;
  const std::string path_;
  const size_t limit_;
  const bool utf8_;
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char, Free> buffer_;  // capacity_ bytes, end_ of them read
  size_t capacity_ = 0;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool bom_checked_ = false;
  bool short_ = false;  // the row being cut runs past the text read so far
  int64_t row_ = 0;
  // A deque, since the fields of a row point into these strings: growing
  // a vector would move them (a short string's text lies inside it).
  std::deque<std::string> scratch_;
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

// The CSV's records after its first row, as the import reads them: a row
// of another length than the first, or a value that is not Latin-1 text
// under a UTF-8 locale, refuses the import.
class CsvRows : public ImportRows {
 public:
  CsvRows(CsvReader& reader, size_t columns, size_t size, bool utf8,
          std::function<std::string(int64_t, size_t)> where)
      : reader_(reader),
        columns_(columns),
        size_(size),
        utf8_(utf8),
        where_(std::move(where)) {}

  const ImportRow* Next() override {
    // The reader cuts the fields straight into the row's values.
    std::vector<std::string_view>& fields = row_.values;
    if (!reader_.Next(fields)) {
      if (ReadAgainAsBefore()) reader_.CheckSameAsBefore();
      return nullptr;
    }
    if ((reader_.Row() & 0xFFF) == 0) CheckCancel();
    if (fields.size() != columns_)
      throw Refusal("row " + std::to_string(reader_.Row()) + " has " +
                    std::to_string(fields.size()) +
                    (fields.size() == 1 ? " field" : " fields") + ", the first row " +
                    std::to_string(columns_));
    row_.unusable.clear();
    if (!utf8_) return &row_;
    // Under a UTF-8 locale a value that is not ASCII is made Latin-1 in
    // storage of the row's own; the views into it are taken once it has
    // stopped growing.
    latin1_.clear();
    ends_.assign(columns_, 0);
    bool converted = false;
    for (size_t c = 0; c < columns_; ++c) {
      if (IsAscii(fields[c])) continue;
      problem_.clear();
      if (!AppendUtf8AsLatin1(latin1_, fields[c], problem_)) {
        row_.unusable.resize(columns_, 0);
        row_.unusable[c] = 1;
        problems_.resize(columns_);
        problems_[c] = problem_;
      }
      ends_[c] = latin1_.size() + 1;
      converted = true;
    }
    if (converted) {
      size_t start = 0;
      for (size_t c = 0; c < columns_; ++c) {
        if (!ends_[c]) continue;
        row_.values[c] = std::string_view(latin1_).substr(start, ends_[c] - 1 - start);
        start = ends_[c] - 1;
      }
    }
    return &row_;
  }
  int64_t Row() const override { return reader_.Row(); }
  [[noreturn]] void RefuseValue(size_t column) override {
    throw Refusal(where_(reader_.Row(), column) + ": " + problems_[column]);
  }
  size_t SizeHint() const override { return size_; }
  // The rows again from the first after the row of field names, which
  // the file, unchanged since it was opened, still holds.
  bool Rewind() override {
    reader_.Rewind();
    reader_.Next(row_.values);
    return true;
  }
  // A reading after one that got to the end of the text (a pass over
  // every row, or the count) is held to it.
  bool ReadAgainAsBefore() const override { return reader_.HeldToBefore(); }
  std::optional<int64_t> CountRows() override {
    const std::optional<int64_t> rows = reader_.CountRows();
    reader_.Next(row_.values);  // the field names
    if (!rows) return std::nullopt;
    return *rows > 0 ? *rows - 1 : 0;
  }

 private:
  CsvReader& reader_;
  const size_t columns_;
  const size_t size_;
  const bool utf8_;
  const std::function<std::string(int64_t, size_t)> where_;
  ImportRow row_;
  std::string latin1_;        // the row's values made Latin-1
  std::vector<size_t> ends_;  // per column: 0, or 1 + where its value ends in latin1_
  std::string problem_;
  std::vector<std::string> problems_;  // per column marked unusable: why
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
      // The import holds the folder's lock from here until it is done.
      TableImport import(s_.database, table_);
      file_ = import.File();
      Prepare(import);
      CsvRows rows(*reader_, columns_.size(), input_->Size(), s_.text.utf8,
                   [this](int64_t row, size_t column) {
                     return Where(row, column, columns_[column]);
                   });
      const TableImport::Result result = import.Add(rows);
      rows_ = result.records;
      if (!result.backup) {
        err << kProgram << "no backup of the new table could be made: Undo cannot take "
            << "the import back\n";
      } else {
        s_.DataSet().SetUndoState(s_.database, file_, BackupFileName(file_));
      }
    } catch (const CancelledError&) {
      ClearCancel();
      err << kProgram << "import interrupted; the table is as it was\n";
      return kExitInterrupted;
    } catch (const ImportRefused& e) {
      err << kProgram << "import refused, nothing written: " << Words(e) << '\n';
      return kExitRunError;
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
        << s_.text.Out(ListedTableName(file_)) << '\n';
    return kExitOk;
  }

 private:
  void Check() {
    if (table_.empty()) throw Refusal("'' cannot be a table name");
    // The names CREATE TABLE refuses, for the reasons it gives.
    const std::string fault = TableNameFault(TableFileName(table_));
    if (!fault.empty())
      throw Refusal("'" + s_.text.Out(table_) +
                    "' cannot be a table name: " + s_.text.Out(fault));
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

  // What the engine refused, in the words of the CSV's rows and columns.
  std::string Words(const ImportRefused& e) const {
    switch (e.reason) {
      case ImportRefused::kLocked:
        return "cannot lock " + s_.database + ": " + e.detail;
      case ImportRefused::kNotATableFile:
        return e.detail + " is not a table file";
      case ImportRefused::kNoIdLeft:
        return "no auto-increment id left for row " + std::to_string(e.row);
      case ImportRefused::kUnstorableValue:
        return Where(e.row, e.column, columns_[e.column]) + ": the value holds " +
               (e.detail == "<"    ? "\"<\""
                : e.detail == "\r" ? "a CR"
                                   : "a LF") +
               ", which a table cannot hold";
      case ImportRefused::kUnreadableValue:
        return Where(e.row, e.column, columns_[e.column]) + ": " + s_.text.Out(e.detail);
      case ImportRefused::kNoClosingLine:
        return "the table file " + e.detail + " has no closing line";
    }
    return e.what();
  }

  // Reads the whole CSV and its first row, and gives the import the
  // table's fields or the columns that fill them.
  void Prepare(TableImport& import) {
    if (import.Exists() && !given_types_.empty())
      throw Refusal("--types is for a new table; " + s_.text.Out(table_) + " exists");

    try {
      input_.emplace(csv_file_);
    } catch (const InputError& e) {
      throw Refusal("cannot read " + csv_file_ + ": " + e.what());
    }
    reader_.emplace(*input_, csv_file_, s_.max_input, s_.text.utf8);
    CsvReader& reader = *reader_;
    std::vector<std::string_view> fields;
    if (!reader.Next(fields))
      throw Refusal(csv_file_ + " is empty: its first row names the fields");
    std::vector<std::string> columns;
    std::unordered_set<std::string> seen;  // the names upper-cased
    for (size_t c = 0; c < fields.size(); ++c) {
      std::string name = Convert(fields[c], 1, c, "");
      if (name.empty())
        throw Refusal("row 1, column " + std::to_string(c + 1) + ": no field name");
      for (char ch : name)
        if (BadNameChar(ch))
          throw Refusal("row 1, column " + std::to_string(c + 1) + ": the field name '" +
                        s_.text.Out(name) +
                        "' holds a character a table's field names cannot hold");
      if (!seen.insert(UpperCase(name)).second)
        throw Refusal("row 1: the field name '" + s_.text.Out(name) + "' is given twice");
      columns.push_back(name);
    }
    if (!import.Exists()) {
      if (!given_types_.empty() && given_types_.size() != columns.size())
        throw Refusal("--types gives " + std::to_string(given_types_.size()) +
                      " types for " + std::to_string(columns.size()) + " fields");
      std::vector<std::string> types =
          given_types_.empty() ? std::vector<std::string>(columns.size(), "string")
                               : given_types_;
      import.DefineTable(columns, std::move(types));
    } else {
      for (size_t c = 0; c < columns.size(); ++c)
        if (import.FieldOf(columns[c]) < 0)
          throw Refusal("row 1, column " + std::to_string(c + 1) + ": " +
                        s_.text.Out(columns[c]) + " is not a field of table " +
                        s_.text.Out(ListedTableName(file_)));
      import.MapColumns(columns);
    }
    columns_ = std::move(columns);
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

  Session& s_;
  const std::string csv_file_;
  const std::string table_;
  const std::string types_;
  std::vector<std::string> given_types_;
  std::string file_;
  std::optional<InputFile> input_;
  std::optional<CsvReader> reader_;
  std::vector<std::string> columns_;
  int64_t rows_ = 0;
};

}  // namespace

int ImportCsv(Session& session, const std::string& csv_file, const std::string& table,
              const std::string& types) {
  return Import(session, csv_file, table, types).Run();
}

}  // namespace qv::app
