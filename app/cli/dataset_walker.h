// Reads a run's records as the dataset shows them: the field names, then
// every record's values from the first, each read where it lies in the
// result grid, so that a long value is copied nowhere on its way to the
// printer. Hands them to a RecordPrinter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/record_printer.h"
#include "dataset/quorvane.h"

namespace qv::app {

// Prints every record of the open `data_set`, from the first, as views
// (RecordViews); a printer that measures first (the table format) is
// shown them all before. The cursor and the record buffers are not
// touched. A dataset without fields gives Begin with no names and End.
// With `column_kinds` (one per field) each record goes to
// RecordViewsTyped, every value with its KindOfValue.
void PrintDataSet(TQuorvane& data_set, RecordPrinter& printer,
                  const std::vector<CellKind>* column_kinds = nullptr);

// The kinds of a result's columns from the type names of their fields:
// "autoinc" and "integer" kInteger, "float" kReal, anything else kText.
std::vector<CellKind> ColumnKinds(const std::vector<std::string>& types);

// The kind json is given for a value of a column of kind `column`: an
// integer column's only when the value reads as a whole number, as WHERE
// reads it; a float column's always, since json writes a number only for
// a text that is one as JSON writes it (JsonNumberShape), and every such
// text reads as a decimal number. kText for any other column.
CellKind KindOfValue(CellKind column, std::string_view value);

}  // namespace qv::app
