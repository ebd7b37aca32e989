/*
 * Searches and edits a memo through its document and text cursors. FindText moves the memo's own
 * cursor onto what it found, and ReplaceSelection relies on that: it replaces the selected place,
 * then calls FindText for the next. ReplaceAll works with cursors of its own.
 */
#include "app/workbench/text_search.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace qv::app {
namespace {

QTextDocument::FindFlags Flags(const SearchOptions& options) {
  QTextDocument::FindFlags flags;
  if (options.match_case) flags |= QTextDocument::FindCaseSensitively;
  if (options.whole_words) flags |= QTextDocument::FindWholeWords;
  if (options.backwards) flags |= QTextDocument::FindBackward;
  return flags;
}

// Whether the selection is exactly one place of `what`.
bool SelectionIs(const QPlainTextEdit& memo, const QString& what,
                 const SearchOptions& options) {
  // Searching forwards from the selection's start, instead of comparing strings, applies the case
  // and whole-word options just as the find did.
  const QTextCursor cursor = memo.textCursor();
  if (!cursor.hasSelection()) return false;
  QTextCursor from(memo.document());
  from.setPosition(cursor.selectionStart());
  SearchOptions forwards = options;
  forwards.backwards = false;
  const QTextCursor found = memo.document()->find(what, from, Flags(forwards));
  return !found.isNull() && found.selectionStart() == cursor.selectionStart() &&
         found.selectionEnd() == cursor.selectionEnd();
}

}  // namespace

bool FindText(QPlainTextEdit& memo, const QString& what, const SearchOptions& options) {
  if (what.isEmpty()) return false;
  QTextDocument* document = memo.document();
  const QTextDocument::FindFlags flags = Flags(options);
  // A search begins behind the cursor's selection, or before it going back, so repeating it moves
  // on from the last place found.
  QTextCursor found = document->find(what, memo.textCursor(), flags);
  if (found.isNull()) {
    // Round the end once: from the start going forwards, from the end back.
    QTextCursor edge(document);
    edge.movePosition(options.backwards ? QTextCursor::End : QTextCursor::Start);
    found = document->find(what, edge, flags);
  }
  if (found.isNull()) return false;
  memo.setTextCursor(found);
  memo.ensureCursorVisible();
  return true;
}

bool ReplaceSelection(QPlainTextEdit& memo, const QString& what, const QString& with,
                      const SearchOptions& options) {
  bool replaced = false;
  if (SelectionIs(memo, what, options)) {
    QTextCursor cursor = memo.textCursor();
    cursor.insertText(with);
    // The cursor now stands behind the inserted text, where a forward search goes on.
    memo.setTextCursor(cursor);
    replaced = true;
  }
  // Whether this finds a further place does not show in the result, which tells only of the
  // replacement.
  FindText(memo, what, options);
  return replaced;
}

int ReplaceAll(QPlainTextEdit& memo, const QString& what, const QString& with,
               const SearchOptions& options) {
  if (what.isEmpty()) return 0;
  SearchOptions forwards = options;
  forwards.backwards = false;
  QTextDocument* document = memo.document();
  QTextCursor edit(document);
  // The edit block belongs to the document, so the insertions made through the other cursors join
  // it as one undo step. It must be closed on every way out of the loop.
  edit.beginEditBlock();
  int count = 0;
  QTextCursor at(document);
  for (;;) {
    QTextCursor found = document->find(what, at, Flags(forwards));
    if (found.isNull()) break;
    found.insertText(with);
    ++count;
    // Goes on after the replacement, so that a replacement holding what
    // was searched for is not replaced again.
    at = found;
  }
  edit.endEditBlock();
  return count;
}

int GoToLine(QPlainTextEdit& memo, int line) {
  QTextDocument* document = memo.document();
  // In a text of 12 lines, 99 goes to 12 and 0 to 1. A document has at least one block, so the
  // range is never empty.
  const int to = std::clamp(line, 1, document->blockCount());
  QTextCursor cursor(document->findBlockByNumber(to - 1));
  memo.setTextCursor(cursor);
  memo.centerCursor();
  return to;
}

QString CursorPlace(const QPlainTextEdit& memo) {
  const QTextCursor cursor = memo.textCursor();
  // Blocks and positions count from 0: block 2, position 6 is "Ln 3, Col 7". A tab character
  // counts as one column.
  return QString("Ln %1, Col %2")
      .arg(cursor.blockNumber() + 1)
      .arg(cursor.positionInBlock() + 1);
}

}  // namespace qv::app
