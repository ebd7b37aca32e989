// INSERT and UPDATE refuse a value its field's type cannot read before
// their pass begins, so that a refused statement makes no backup and
// touches no file. The types come from the table's header, read here on
// its own under the folder lock the statement already holds; the pass
// reads the same header again.
#include <exception>
#include <string>

#include "engine/log_file.h"
#include "engine/messages.h"
#include "engine/str_grid.h"
#include "engine/value_types.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace qv {

namespace {

// Fills the field lists of `probe` from the table's first header line
// outside a record block, the one the passes take. False when the file
// is no regular file, cannot be read, has no header line or one that the
// header step refuses: the pass meets the same and reports it.
bool ReadHeader(const std::string& path, TStrGrid& probe) {
  if (KindOf(path) != FileKind::kRegular) return false;
  try {
    TextReader source(path);
    std::string_view line;
    bool in_block = false;
    while (source.ReadLine(line)) {
      const TStrGrid::LineKinds kinds = TStrGrid::ClassifyLine(line);
      if (kinds.header && !in_block) {
        probe.ParseHeaderLine(std::string(line));
        return true;
      }
      if (kinds.record_end)
        in_block = false;
      else if (kinds.record)
        in_block = true;
    }
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace

std::string TStrGrid::InsertValueFault() const {
  TStrGrid probe;
  probe.TableFile = TableFile;
  if (TableFile.empty() || !ReadHeader(DataBasePath + TableFile, probe)) return "";
  static_cast<StringList&>(probe.Parser) = Parser;
  // A values step cut short still writes what it gathered.
  try {
    probe.ReadInsertValues();
  } catch (const std::exception&) {
  }
  // The record as it would be written: an auto-increment first field
  // holds the next id, whatever value was listed for it.
  StringList record;
  probe.NewRecordValues(record);
  return UnreadableRecordValue(record, probe.FieldNames, probe.FieldTypes);
}

std::string TStrGrid::UpdateValueFault() const {
  // Without the field or the value the pass fails on its own.
  if (Parser.Count() <= 5 || TableFile.empty()) return "";
  TStrGrid probe;
  probe.TableFile = TableFile;
  if (!ReadHeader(DataBasePath + TableFile, probe)) return "";
  const int field = probe.UpperFieldNames.IndexOf(UpperCase(Parser.Get(3)));
  if (field < 0 || field >= probe.FieldTypes.Count()) return "";
  return UnreadableValue(StripQuotes(Parser.Get(5)), probe.FieldNames.Get(field),
                         probe.FieldTypes.Get(field));
}

bool TStrGrid::RefuseValue(const std::string& reason) {
  if (reason.empty()) return false;
  TLogFile& log = CurrentLog();
  log.LogError(msg::kDefinitionOfValues, reason);
  SetMessage(log.LastError);
  return true;
}

}  // namespace qv
