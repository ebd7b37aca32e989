// Reads a dataset's records the way a data-aware view does: the field
// names, then First and Next until Eof, every field's text read from the
// active record. Hands them to a RecordPrinter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/cli/record_printer.h"
#include "platform/data_set.h"

namespace qv::app {

// Prints every record of the open `data_set`, from the first; leaves the
// cursor after the last. A dataset without fields gives Begin with no
// names and End, and its cursor is not moved. With `column_kinds` (one per
// field) each record goes to RecordTyped, every value with its KindOfValue.
void PrintDataSet(TDataSet& data_set, RecordPrinter& printer,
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
