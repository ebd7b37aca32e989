/*
 * Opens a table file through TableScan, copies its header into a TableShape and gives its records
 * one at a time.
 */
#include "engine/table_records.h"

#include <sys/stat.h>

#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

bool TableShape::Keyed() const {
  return !types.empty() && UpperCase(types[0]) == "AUTOINC";
}

RecordReader::RecordReader(const std::string& path) {
  if (path == "/dev/null") return;
  struct stat info;
  // Only a regular file counts as empty by its size: a pipe can report size 0 and still deliver
  // records, so it goes to the scan.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
    return;
  scan_.emplace(path);
  if (!scan_->HasHeader())
    throw InOutError(path + " is not a table file: it has no header line");
  shape_.has_header = true;
  shape_.names = scan_->FieldNameTexts();
  shape_.types = scan_->FieldTypeTexts();
  shape_.last_id = scan_->LastId();
}

bool RecordReader::Next() {
  return scan_ && scan_->Next();
}

bool RecordReader::Next(RecordValues& values) {
  if (!scan_ || !scan_->Next()) return false;
  CopyValues(values);
  return true;
}

void RecordReader::CopyValues(RecordValues& values) const {
  const std::vector<std::string_view>& views = scan_->Values();
  values.resize(views.size());
  // The views last only until the next read, hence the copy.
  for (size_t i = 0; i < views.size(); ++i) values[i].assign(views[i]);
}

}  // namespace qv
