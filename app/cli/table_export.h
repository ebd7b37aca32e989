// --export NAME and the shell's .export: every record of a table, with no
// limit on their number, printed in the session's format as the table
// file is read. The table format reads the file twice, first for the
// column widths, so memory stays that of one record whatever the size.
// Nothing is locked: like SELECT, an export reads the table file that is
// in place when it starts.
#pragma once

#include <ostream>
#include <string>

#include "app/cli/session.h"

namespace qv::app {

// Prints the records of table `name` of the session's folder on `out`;
// messages go to the session's error stream. Returns the exit status:
// 0, 1 for a table that does not exist or cannot be read, 130 when
// Ctrl+C stopped it.
int ExportTable(Session& session, const std::string& name, std::ostream& out);

// The same into the file `file`, which is opened, and so emptied, only
// once the table has been found and `file` is known to be none of the
// files of a database folder (see engine/export_target.h).
int ExportTableToFile(Session& session, const std::string& name, const std::string& file);

// The same on standard output, refused when a shell has sent standard
// output into one of the files of the session's folder.
int ExportTableToStandardOutput(Session& session, const std::string& name,
                                std::ostream& out);

// The same for the table file `file` of the session's folder itself, found
// by no table name (--export-file, which sets the folder to the file's).
int ExportTableFile(Session& session, const std::string& file, std::ostream& out);

}  // namespace qv::app
