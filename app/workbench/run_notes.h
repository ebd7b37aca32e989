// What the window shows of a run's notes (the words its statements passed
// over): the status line's tool tip, the lines below the log in the log
// pane, and the marks over the words in the memo that was run.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "app/workbench/sql_highlighter.h"
#include "engine/statement_notes.h"

namespace qv::app {

// The notes' texts, one per line.
QString NotesTip(const std::vector<Note>& notes);

// The log's text (each line ended by CR LF) followed by one line per note;
// the log's text itself when there are none.
std::string LogPaneText(const std::string& log_text, const std::vector<Note>& notes);

// Where the notes' words lie in the memo when `sql` (its 8-bit text, CR LF
// breaks) was run from place `start`; words of no length are left out.
std::vector<NoteMark> NoteMarks(const std::vector<Note>& notes, const std::string& sql,
                                int start);

}  // namespace qv::app
