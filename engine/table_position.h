// Where a statement names its table. The runner reads every statement by
// token position, and the position of the table name depends on the
// statement word alone: CREATE TABLE t, DROP TABLE t, INSERT INTO t and
// DELETE FROM t hold it at 2, UPDATE t at 1, and SELECT right after its
// first FROM. The runner, the editor's completion and the record editor
// all find it here, so that they read the same token the statement will.
#pragma once

#include <string_view>

#include "platform/string_list.h"

namespace qv {

class tSqlParser;

// Whether the runner glues comma lists and takes parentheses away in a
// statement beginning with `word` before its executor reads it (SELECT
// and INSERT).
bool ReshapedStatement(std::string_view word);

// Reshapes the statement in `tokens` (its items) as the runner does, when
// its word asks for it.
void ReshapeForRun(tSqlParser& tokens);

// The position of the token that names the table, in a statement's tokens
// as the runner reads them (reshaped as above). A SELECT without FROM
// reads token 0, as the runner does. -1 for an empty statement and for a
// word that is no statement naming a table. The position may lie beyond
// the last token of a statement cut short.
int TableNamePosition(const StringList& tokens);

}  // namespace qv
