// The tables of a database folder as SQLite virtual tables. Every table
// file is one table, named by its file name without ".xml" (SQLite, like
// the engine, matches names with a-z case ignored), with the header's
// fields as its columns in their order. Autoinc and integer fields are
// INTEGER, float fields REAL, every other field TEXT.
//
// A scan reads its table file through the engine's table reader
// (TableScan): one open file, read front to back once, one record in
// memory, no lock. A change another program makes meanwhile replaces the
// file by a rename, so a scan sees the old table or the new one whole.
// The tables cannot be written: the module has no update method.
//
// Values: an empty value of an integer or float field is NULL; a value
// its field's type reads (as the engine reads it: "42", "-7", "0x1F" for
// integers, "1.5", "-2e3" for floats) is that number; every other value
// is the text stored, turned from Latin-1 into UTF-8, so that nothing in
// the file is hidden from a query.
#pragma once

#include <map>
#include <string>

struct sqlite3;

namespace qv::fullsql {

// Registers the module on `db` and creates one table for each table of
// `folder` (ending in "/"). Returns, by table name as the folder
// spells it, the tables that could not be presented and why (a header
// that cannot be read, a name SQLite keeps for itself); the others are
// there. Raises InOutError when the folder cannot be listed.
std::map<std::string, std::string> PresentFolder(sqlite3* db, const std::string& folder);

}  // namespace qv::fullsql
