// The colours of a query memo: comments, double-quoted phrases,
// single-quoted values and keywords, and set apart the words the engine
// upper-cases as pieces of keywords, the operator characters that cut a
// value apart and the words an unclosed double quote drops. The marks come
// from the engine's own classification of the whole text (ClassifySql),
// made again after each change; a tool tip on a marked word says why it
// is marked. The colours come from the memo's palette and keep every mark
// readable on its background (app/workbench/sql_colours.h). After a run, the words its
// notes name are underlined too, with the note as tool tip, until the text is first
// changed.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <vector>

#include "engine/sql_classify.h"

class QPlainTextEdit;

namespace qv::app {

// Words a run's note names: places [from, to) in the memo, and the note.
struct NoteMark {
  int from = 0;
  int to = 0;
  QString text;
};

class SqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  // Colours `memo`'s document and shows tool tips over its marks; the
  // highlighter is a child of the memo.
  explicit SqlHighlighter(QPlainTextEdit* memo);

  // The class of the character at `place` in the document.
  SqlClass ClassAt(int place);
  // Why the word at `place` is marked; empty where nothing needs saying.
  QString ReasonAt(int place);
  // Underlines the words of a run's notes in the text as it stands now,
  // replacing earlier ones; the first change of the text drops them.
  void SetNoteMarks(std::vector<NoteMark> marks);
  // The notes naming the word at `place`, one per line; empty when none.
  QString NoteAt(int place);
  // What the tool tip over `place` says: the reason, then the notes.
  QString ToolTipAt(int place);
  // How many lines it has coloured so far: a key typed colours the lines
  // whose marks it changed, not the whole script.
  int LinesColoured() const { return lines_coloured_; }

 protected:
  void highlightBlock(const QString& text) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes the marks' colours from the memo's palette.
  void ApplyPalette();
  // Classifies the document afresh when it changed since the last time.
  void Refresh();
  // The span holding `place`, or nullptr.
  const SqlSpan* SpanAt(int place);
  // Drops the note marks when the change at `position` altered the text:
  // colouring a line reports a change of the same length in which no
  // character differs.
  void DropNoteMarksOnEdit(int position, int removed, int added);
  // Colours again every line that still shows a note mark.
  void ClearStaleNoteMarks();

  QPlainTextEdit* memo_;
  bool stale_ = true;
  int lines_coloured_ = 0;
  std::string text_;
  std::vector<SqlSpan> spans_;
  std::vector<NoteMark> notes_;
  QString noted_text_;  // the text the note marks were made for
  QTextCharFormat formats_[8];
};

}  // namespace qv::app
