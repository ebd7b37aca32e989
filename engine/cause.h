// What an error's cause line is made of. Every error the engine reports
// through LogError is preceded in the log by one line "Cause: statement N
// (first words): reason" that says in plain words what went wrong and in
// which statement; the reported message itself stays the fixed text
// users and stored scripts know.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/string_list.h"

namespace qv {

// The first statement of a run that reported an error: its number in the
// script (from 1) and where its text lies in the script, bytes [begin, end).
struct FailedStatement {
  int number = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const FailedStatement&) const = default;
};

// The beginning of a statement's text as a cause line names it: comments
// left out, every run of blanks and line ends one space, and cut after
// the last whole word within 40 characters, with " ..." after it.
std::string FirstWords(std::string_view statement_text);

// `text` with every control byte shown so that it stays on one line: CR as
// \r, LF as \n, TAB as \t, any other byte below 0x20 and 0x7F as \xNN (two
// upper-case hex digits). Bytes from 0x80 up are the user's 8-bit text and
// stay as they are, and so does a backslash: applying it twice changes
// nothing more.
std::string OneLine(std::string_view text);

// `name` quoted for a cause line: "nme", its control bytes shown as OneLine
// shows them ("a\nb" for a name holding a line break).
std::string Quoted(std::string_view name);

// No table file of the folder has the name: no table "peple" in /srv/db/
std::string NoSuchTable(std::string_view name, std::string_view folder);

// `table` (a table file name, ".xml" left out) has no field of the name:
// people has no field "nme" (fields: id, name, city, age)
std::string NoSuchField(std::string_view table, std::string_view name,
                        const StringList& fields);

// A field with its type, as a reason ends that explains why its values must
// be whole numbers: ", and age is an integer field".
std::string AndFieldIsOfType(std::string_view field, std::string_view type);

// The note of a change whose folder could not be put on disk after its
// last rename (`error`, an errno value, says why).
std::string UnsyncedFolder(std::string_view table_file, int error);

// Why a statement's first word is none the dialect runs.
std::string UnknownStatementWord(std::string_view word);

// The items of `list` joined by ", ".
std::string JoinedList(const StringList& list);

}  // namespace qv
