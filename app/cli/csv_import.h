// --import CSV_FILE --table NAME and the shell's .import: the records of a
// CSV file (RFC 4180; its first row names the fields) added to a table in
// one change, made as every change is made: under the folder's lock, the
// old table kept as the backup that Undo puts back, the new table written
// whole beside it and put in its place in one rename.
//
// A table that does not exist is created with the CSV's fields, of type
// string or of the types --types gives, and Undo then gives it back empty,
// as after CREATE TABLE and INSERTs. An existing table is appended to:
// the CSV's columns are matched to its fields by name (a-z case ignored);
// a field no column names is left empty, except that an auto-increment
// first field gets the next ids, as INSERT gives them.
//
// The CSV is read a piece at a time, so memory stays that of a row
// however long the file, and checked whole, in a first pass, before
// anything is written; the records are made in a second pass over it. A value
// the table layout cannot hold ("<", CR or LF), a field name it cannot
// hold, a row of another length than the first, or (under a UTF-8 locale)
// a character outside Latin-1 refuses the whole import, naming the row
// and the column; nothing is written then.
#pragma once

#include <string>

#include "app/cli/session.h"

namespace qv::app {

// Imports `csv_file` into table `table` (engine text) of the session's
// folder; `types` is the --types list or empty. Messages go to the
// session's error stream. Returns the exit status: 0; 1 when the import
// was refused or failed, the table left as it was; 130 when Ctrl+C
// stopped it, the table left as it was.
int ImportCsv(Session& session, const std::string& csv_file, const std::string& table,
              const std::string& types);

}  // namespace qv::app
