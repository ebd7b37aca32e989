#include "app/cli/dataset_walker.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/value_types.h"

namespace qv::app {

std::vector<CellKind> ColumnKinds(const std::vector<std::string>& types) {
  std::vector<CellKind> kinds;
  for (const std::string& type : types) {
    const qv::ValueKind kind = KindOfType(type);
    kinds.push_back(kind == ValueKind::kWholeNumber ? CellKind::kInteger
                    : kind == ValueKind::kDecimal   ? CellKind::kReal
                                                    : CellKind::kText);
  }
  return kinds;
}

CellKind KindOfValue(CellKind column, std::string_view value) {
  // json writes a number only where the text is one as JSON writes it, and
  // every such text is a decimal number: a float column's kind can stand.
  if (column == CellKind::kReal) return column;
  if (column != CellKind::kInteger || value.empty()) return CellKind::kText;
  // Up to nine digits after an optional minus: surely a whole number as
  // WHERE reads it. The test for anything else is WHERE's own, and a JSON
  // number must also be whole to stand.
  const size_t from = value[0] == '-' ? 1 : 0;
  if (value.size() > from && value.size() - from <= 9) {
    size_t i = from;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    if (i == value.size()) return column;
  }
  const JsonNumber shape = JsonNumberShape(value);
  return (shape == JsonNumber::kShortWhole || shape == JsonNumber::kWhole) &&
                 Readable(ValueKind::kWholeNumber, value)
             ? column
             : CellKind::kText;
}

void PrintDataSet(TQuorvane& data_set, RecordPrinter& printer,
                  const std::vector<CellKind>* column_kinds) {
  const int count = data_set.FieldCount();
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back(data_set.Fields(i).FieldName());
  printer.Begin(names);
  if (column_kinds && column_kinds->size() != size_t(count)) column_kinds = nullptr;
  if (count > 0) {
    const int records = data_set.RecordCount();
    std::vector<std::string_view> values(static_cast<size_t>(count));
    std::vector<CellKind> kinds(static_cast<size_t>(count), CellKind::kText);
    const auto read = [&](int row) {
      // A field without data is an empty value.
      for (int i = 0; i < count; ++i) values[size_t(i)] = data_set.RecordValue(row, i);
    };
    // The records stay in the grid, so a printer that lays its lines out
    // from every value is shown them first instead of keeping them.
    if (printer.MeasuresFirst())
      for (int row = 0; row < records; ++row) {
        read(row);
        printer.Measure(values);
      }
    for (int row = 0; row < records; ++row) {
      read(row);
      if (column_kinds) {
        for (int i = 0; i < count; ++i)
          kinds[size_t(i)] = KindOfValue((*column_kinds)[size_t(i)], values[size_t(i)]);
        printer.RecordViewsTyped(values, kinds);
      } else {
        printer.RecordViews(values);
      }
    }
  }
  printer.End();
}

}  // namespace qv::app
