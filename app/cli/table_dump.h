// .dump: tables written out as statements of the dialect, CREATE TABLE
// then one INSERT per record, so that running them in an empty folder
// makes tables with the same fields, types and records (the ids of an
// auto-increment first field included, and its lastid).
//
// The dialect cannot carry every value: a comma always separates two
// values, "#" starts a comment even inside quotes, a double quote ends a
// quoted value, and a line break, a bracket or a quote at a value's end
// can be read otherwise. So every statement is read back with the
// tokenizer's own passes before it is written, and a value that would not
// come back as it is (or that INSERT would refuse for its field's type),
// a name the tokenizer would change and a type CREATE TABLE cannot make
// are named on standard error instead; a record that cannot be carried is
// left out, a table whose fields cannot be is left out whole.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/cli/session.h"
#include "app/cli/terminal_text.h"

namespace qv::app {

// Writes the statements for table file `file` of `database` on `out`,
// one per line ended by LF, converted as `text` says; returns what could
// not be carried, one line each. The table is read twice, the first time
// for its ids, and never held whole.
std::vector<std::string> DumpTable(const std::string& database, const std::string& file,
                                   const TerminalText& text, std::ostream& out);

// Dumps the table `name` of the session's folder, or every table when
// `name` is empty, on `out`; the problems go to the session's error
// stream. Returns 0, or 1 when something was left out or a table cannot
// be read.
int DumpTables(Session& session, const std::string& name, std::ostream& out);

}  // namespace qv::app
