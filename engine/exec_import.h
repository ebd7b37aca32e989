// The import of many records into a table in one change, for the runner's
// --import and the shell's .import: the rows come from the caller (read
// from a CSV file there), as 8-bit values, and go into the table as every
// change goes: under the folder's lock, the old table kept as the backup
// that Undo puts back, the new table written whole beside it and put in
// its place in one rename.
//
// A table that does not exist is created with the fields and types the
// caller defines, and its backup is the table empty, so that Undo leaves
// it as CREATE TABLE made it. An existing table is rewritten by the pass
// INSERT uses, the new blocks going in before its closing line: the
// columns are matched to its fields by name (a-z case ignored); a field no
// column names is left empty, except that an auto-increment first field
// gets the next ids, as INSERT gives them, and the header's lastid becomes
// the last id given (or the largest id a column gave it).
//
// Every value is checked before anything is put in place: one the table
// layout cannot hold ("<", CR or LF) or its field's type cannot read
// refuses the whole import, as does running out of ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qv {

class FolderLock;
class TextWriter;

// Why an import was refused, with the table and every file as they were;
// the caller words it, naming the row and column of its source.
class ImportRefused : public std::runtime_error {
 public:
  enum Reason {
    kLocked,           // detail: why the folder's lock could not be taken
    kNotATableFile,    // detail: the path of what has the table's name
    kNoIdLeft,         // at `row`: the auto-increment ids ran out
    kUnstorableValue,  // at `row`, `column`: detail holds the byte: "<", CR or LF
    kUnreadableValue,  // at `row`, `column`: detail says why (UnreadableValue)
    kNoClosingLine,    // detail: the table file's name
  };
  ImportRefused(Reason why, std::string what, int64_t at_row = 0, size_t at_column = 0)
      : std::runtime_error(what),
        reason(why),
        detail(std::move(what)),
        row(at_row),
        column(at_column) {}

  Reason reason;
  std::string detail;
  int64_t row;
  size_t column;
};

// One row to import: its values, one per column, as 8-bit text.
struct ImportRow {
  std::vector<std::string_view> values;
  // Per column, whether its value could not be made 8-bit text; empty
  // when every value could. The import refuses the first such value it
  // comes to (ImportRows::RefuseValue), in the order of the fields.
  std::vector<uint8_t> unusable;
};

// The rows to import, read one at a time by the import.
class ImportRows {
 public:
  virtual ~ImportRows() = default;
  // The next row, valid until the next call; null after the last. What
  // it throws ends the import with nothing changed.
  virtual const ImportRow* Next() = 0;
  // The row's number in the source, for refusals.
  virtual int64_t Row() const = 0;
  // Throws the refusal of the row's value in `column`, one marked unusable.
  [[noreturn]] virtual void RefuseValue(size_t column) = 0;
  // About how many bytes of text the rows hold, 0 when not known.
  virtual size_t SizeHint() const { return 0; }
  // Starts the rows again from the first, for a second pass over them;
  // false when they cannot be read again. What it throws ends the import
  // with nothing changed.
  virtual bool Rewind() { return false; }
  // After a Rewind, whether the rows read again are held to those of the
  // pass before: the end of them (Next giving null) then raises, ending
  // the import with nothing changed, when they are not the very same.
  // A pass over such rows need not check again what the one before
  // checked of their values.
  virtual bool ReadAgainAsBefore() const { return false; }
  // How many rows there are, counted without reading them one by one,
  // when they can tell it cheaply; they then stand at the first row
  // again, and the reading that follows is held to the one that counted
  // (ReadAgainAsBefore). None when they cannot. What it throws ends the
  // import with nothing changed.
  virtual std::optional<int64_t> CountRows() { return std::nullopt; }
};

class TableImport {
 public:
  // Takes the lock of `folder` (held until the import is destroyed) and
  // finds table `name` in it; reads its header when it exists. Raises
  // ImportRefused (kLocked, kNotATableFile) and what reading the header
  // raises.
  TableImport(const std::string& folder, const std::string& name);
  ~TableImport();

  bool Exists() const { return exists_; }
  // The table file's name: as the folder spells it, or NAME.xml.
  const std::string& File() const { return file_; }
  const std::vector<std::string>& FieldNames() const { return names_; }
  const std::vector<std::string>& FieldTypes() const { return types_; }

  // A new table: its fields and their types, one type per field. Column
  // i of the rows fills field i.
  void DefineTable(std::vector<std::string> names, std::vector<std::string> types);
  // An existing table: the field column `name` fills, -1 when none.
  int FieldOf(std::string_view name) const;
  // An existing table: the rows' columns, each a name FieldOf finds.
  void MapColumns(const std::vector<std::string>& columns);

  struct Result {
    int64_t records = 0;
    // Whether the backup that Undo puts back was made: always for an
    // existing table; for a new one, the empty table could fail to get
    // its name while the import stands.
    bool backup = false;
  };
  // Reads every row and adds the records. Raises ImportRefused, what
  // `rows` raises, CancelledError when stopped, and any other failure
  // with the text of the engine's error; the table is then as it was.
  Result Add(ImportRows& rows);

 private:
  // Fills by_name_ from names_.
  void IndexNames();
  bool IsAutoinc(size_t field) const;
  // Whether the new table's records can go to its file as they are read:
  // its header then needs no last id, which only the last record gives.
  bool Streams() const;
  // Reads the rows and makes their record blocks, kept whole in memory
  // or, with a `sink`, handed to it in pieces as they are made; with
  // `check_only` the rows are only checked and counted, nothing made.
  // `checked`: the rows are those a pass before checked, which their end
  // confirms (ImportRows::ReadAgainAsBefore); what that pass found of
  // their values' types and ids stands, and is not looked for again.
  enum class Pass { kMake, kCheckOnly, kMakeChecked };
  void MakeBlocks(ImportRows& rows, TextWriter* sink, Pass pass = Pass::kMake);
  // Checks and counts the rows in a first pass, when they can be read
  // twice, so that the blocks can go to the table as they are made in a
  // second. False when they cannot.
  bool CheckFirst(ImportRows& rows);
  // Whether the header the import leaves is known before the rows are
  // read: when no record can change it (the first field is no
  // auto-increment one), or when the ids are given and the rows can be
  // counted. It is then set, and the rows are read once, checked as their
  // blocks are written (WriteRows, not `again`).
  bool HeaderKnownFirst(ImportRows& rows);
  // The rows' blocks handed to `sink`: read again from the first after
  // the pass that checked them (`again`), or read on from where the count
  // left them and checked as they are made. Raises when they are not the
  // rows the header was written for.
  void WriteRows(ImportRows& rows, TextWriter& sink, bool again);
  void WriteBlocks(TextWriter& target) const;
  std::string HeaderLine(int32_t next_id) const;
  // The header line an existing table gets for `header` (without line
  // ends), its lastid the new last id; none when it stays as it was read
  // (a line that is no header, in a table whose ids the import does not
  // give).
  std::optional<std::string> NewHeader(std::string_view header) const;
  // With `rows`, the blocks are streamed from a second pass over them, or
  // `once` from the one pass over them; without, they are the blocks
  // made in memory.
  void AppendToTable(ImportRows* rows, bool once = false);
  bool CreateTable(ImportRows& rows);

  std::unique_ptr<FolderLock> lock_;
  std::string folder_;
  std::string file_;
  bool exists_ = false;
  std::vector<std::string> names_;
  std::vector<std::string> types_;
  // Each field name upper-cased -> the first field of that name, so that
  // matching the columns costs one look-up each.
  std::unordered_map<std::string, int> by_name_;
  int32_t last_id_ = -1;  // the header's lastid (the last id given)
  // Per table field: the column that fills it, or -1.
  std::vector<int> column_of_field_;
  bool ids_given_ = false;  // the first field is autoinc and no column fills it
  std::string blocks_;
  int64_t records_ = 0;
  int32_t new_last_id_ = -1;
  int64_t counted_ = -1;  // the rows counted before the one pass, -1 when not
};

}  // namespace qv
