#include "app/cli/dataset_walker.h"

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

void PrintDataSet(TDataSet& data_set, RecordPrinter& printer,
                  const std::vector<CellKind>* column_kinds) {
  const int count = data_set.FieldCount();
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(data_set.Fields(i).FieldName());
  printer.Begin(names);
  if (column_kinds && column_kinds->size() != size_t(count)) column_kinds = nullptr;
  if (count > 0) {
    std::vector<std::string> values(count);
    std::vector<CellKind> kinds(count, CellKind::kText);
    for (data_set.First(); !data_set.Eof(); data_set.Next()) {
      for (int i = 0; i < count; ++i) {
        const TField& field = data_set.Fields(i);
        // A field without data is an empty value.
        values[i] = field.IsNull() ? std::string() : field.AsString();
      }
      if (column_kinds) {
        for (int i = 0; i < count; ++i)
          kinds[i] = KindOfValue((*column_kinds)[i], values[i]);
        printer.RecordTyped(values, kinds);
      } else {
        printer.Record(values);
      }
    }
  }
  printer.End();
}

}  // namespace qv::app
