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
  const std::vector<std::string_view>& views = scan_->Values();
  values.resize(views.size());
  for (size_t i = 0; i < views.size(); ++i) values[i].assign(views[i]);
  return true;
}

std::optional<int64_t> RecordId(std::string_view text) {
  size_t i = text.size() && text[0] == '-' ? 1 : 0;
  const size_t digits = text.size() - i;
  if (digits == 0 || digits > 18) return std::nullopt;
  if (text[i] == '0' && digits > 1) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') {
    if (value == 0) return std::nullopt;  // "-0" is not how an id is written
    value = -value;
  }
  return value;
}

}  // namespace qv
