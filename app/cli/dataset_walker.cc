#include "app/cli/dataset_walker.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

void PrintDataSet(TQuorvane& data_set, RecordPrinter& printer) {
  const int count = data_set.FieldCount();
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back(data_set.Fields(i).FieldName());
  printer.Begin(names);
  if (count > 0) {
    const int records = data_set.RecordCount();
    std::vector<std::string_view> values(static_cast<size_t>(count));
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
      printer.RecordViews(values);
    }
  }
  printer.End();
}

}  // namespace qv::app
