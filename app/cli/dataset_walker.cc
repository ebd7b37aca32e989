#include "app/cli/dataset_walker.h"

#include <string>
#include <vector>

namespace qv::app {

void PrintDataSet(TDataSet& data_set, RecordPrinter& printer) {
  const int count = data_set.FieldCount();
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(data_set.Fields(i).FieldName());
  printer.Begin(names);
  if (count > 0) {
    std::vector<std::string> values(count);
    for (data_set.First(); !data_set.Eof(); data_set.Next()) {
      for (int i = 0; i < count; ++i) {
        const TField& field = data_set.Fields(i);
        // A field without data is an empty value.
        values[i] = field.IsNull() ? std::string() : field.AsString();
      }
      printer.Record(values);
    }
  }
  printer.End();
}

}  // namespace qv::app
