// Reads a dataset's records the way a data-aware view does: the field
// names, then First and Next until Eof, every field's text read from the
// active record. Hands them to a RecordPrinter.
#pragma once

#include "app/cli/record_printer.h"
#include "platform/data_set.h"

namespace qv::app {

// Prints every record of the open `data_set`, from the first; leaves the
// cursor after the last. A dataset without fields gives Begin with no
// names and End, and its cursor is not moved.
void PrintDataSet(TDataSet& data_set, RecordPrinter& printer);

}  // namespace qv::app
