// Reads a run's records as the dataset shows them: the field names, then
// every record's values from the first, each read where it lies in the
// result grid, so that a long value is copied nowhere on its way to the
// printer. Hands them to a RecordPrinter.
#pragma once

#include "app/cli/record_printer.h"
#include "dataset/quorvane.h"

namespace qv::app {

// Prints every record of the open `data_set`, from the first, as views
// (RecordViews); a printer that measures first (the table format) is
// shown them all before. The cursor and the record buffers are not
// touched. A dataset without fields gives Begin with no names and End.
void PrintDataSet(TQuorvane& data_set, RecordPrinter& printer);

}  // namespace qv::app
