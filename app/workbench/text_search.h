// Find, replace and go to line in a query memo. A search starts at the
// cursor (after the selection going forwards, before it going back) and
// goes round the text's end once; a find selects what it found. Replace
// All is one edit, which one Ctrl+Z takes back.
#pragma once

#include <QString>

class QPlainTextEdit;

namespace qv::app {

struct SearchOptions {
  bool match_case = false;
  bool whole_words = false;
  bool backwards = false;
};

// Selects the next place of `what` from the cursor; false (the cursor
// unchanged) when the text holds none.
bool FindText(QPlainTextEdit& memo, const QString& what, const SearchOptions& options);

// When the selection is a place of `what`, replaces it with `with`; then
// finds the next place. False when nothing was replaced.
bool ReplaceSelection(QPlainTextEdit& memo, const QString& what, const QString& with,
                      const SearchOptions& options);

// Replaces every place of `what` with `with`; returns how many.
int ReplaceAll(QPlainTextEdit& memo, const QString& what, const QString& with,
               const SearchOptions& options);

// Puts the cursor at the start of line `line` (from 1), clamped to the
// text's lines, and shows it; returns the line it went to.
int GoToLine(QPlainTextEdit& memo, int line);

// "Ln 3, Col 7": the cursor's line and column, both from 1.
QString CursorPlace(const QPlainTextEdit& memo);

}  // namespace qv::app
