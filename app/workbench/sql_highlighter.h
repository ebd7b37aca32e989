// The colours of a query memo: comments, double-quoted phrases,
// single-quoted values and keywords, and set apart the words the engine
// upper-cases as pieces of keywords, the operator characters that cut a
// value apart and the words an unclosed double quote drops. The marks come
// from the engine's own classification of the whole text (ClassifySql),
// made again after each change; a tool tip on a marked word says why it
// is marked.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <vector>

#include "engine/sql_classify.h"

class QPlainTextEdit;

namespace qv::app {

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
  // How many lines it has coloured so far: a key typed colours the lines
  // whose marks it changed, not the whole script.
  int LinesColoured() const { return lines_coloured_; }

 protected:
  void highlightBlock(const QString& text) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Classifies the document afresh when it changed since the last time.
  void Refresh();
  // The span holding `place`, or nullptr.
  const SqlSpan* SpanAt(int place);

  QPlainTextEdit* memo_;
  bool stale_ = true;
  int lines_coloured_ = 0;
  std::string text_;
  std::vector<SqlSpan> spans_;
  QTextCharFormat formats_[8];
};

}  // namespace qv::app
