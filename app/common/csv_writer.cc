#include "app/common/csv_writer.h"

#include <cstdint>
#include <string_view>

#include "platform/byte_words.h"

namespace qv::app {
namespace {

// Whether the field must be quoted. (A plain loop: find_first_of looks up
// each byte of the field in the set with a call of its own.)
// Inlined into AppendCsvField, whose every call it is part of.
[[gnu::always_inline]] inline bool NeedsQuotes(std::string_view field) {
  // Eight bytes at a time; the zeros that fill a short last word match none.
  const char* const end = field.data() + field.size();
  for (const char* p = field.data(); p < end; p += 8) {
    const uint64_t word = WordAt(p, end);
    if (BytesEqual(word, ',') | BytesEqual(word, '"') | BytesEqual(word, '\r') |
        BytesEqual(word, '\n'))
      return true;
  }
  return false;
}

}  // namespace

bool CsvFieldNeedsQuotes(std::string_view field) {
  return NeedsQuotes(field);
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out += '"';
  // The stretches between double quotes go in whole; each quote twice.
  for (size_t at; (at = field.find('"')) != std::string_view::npos;) {
    out.append(field.data(), at + 1);
    out += '"';
    field.remove_prefix(at + 1);
  }
  out.append(field);
  out += '"';
}

void WriteCsvField(std::ostream& out, std::string_view field) {
  auto put = [&out](std::string_view bytes) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  if (!NeedsQuotes(field)) {
    put(field);
    return;
  }
  out.put('"');
  for (size_t at; (at = field.find('"')) != std::string_view::npos;) {
    put(field.substr(0, at + 1));
    out.put('"');
    field.remove_prefix(at + 1);
  }
  put(field);
  out.put('"');
}

void AppendCsvRow(std::string& out, const std::vector<std::string>& cells) {
  if (cells.size() == 1 && cells[0].empty()) {
    out += "\"\"\n";
    return;
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, cells[i]);
  }
  out += '\n';
}

void WriteCsvRow(std::ostream& out, const std::vector<std::string>& cells) {
  std::string row;
  AppendCsvRow(row, cells);
  out.write(row.data(), static_cast<std::streamsize>(row.size()));
}

}  // namespace qv::app
