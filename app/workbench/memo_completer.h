// Completion in a query memo: a popup of the words that may complete the
// word before the cursor, which opens by itself once two letters of a word
// are typed, and at once on Ctrl+Space. Choosing a word (Enter, Tab or a
// click) puts it in place of what was typed of it; Escape closes the list.
// The words come from the engine's completion (engine/completion.h), as
// the shell's Tab offers them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "engine/completion.h"

class QCompleter;
class QStringListModel;

namespace qv {
class TMemo;
}

namespace qv::app {

class MemoCompleter : public QObject {
  Q_OBJECT

 public:
  // The words for the memo's 8-bit text and the byte offset of its cursor.
  using Source =
      std::function<std::vector<Completion>(const std::string& text, size_t cursor)>;

  // Completes in `memo`, which owns the completer.
  MemoCompleter(TMemo* memo, Source source);

  // The popup's list and whether it shows (for tests and the window).
  QCompleter* Completer() const { return completer_; }
  // Looks at the word before the cursor: with `asked` (Ctrl+Space) the
  // list opens for any word, an empty one too; otherwise only once two
  // letters of it are typed and some word adds to them.
  void Update(bool asked);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Insert(const QString& word);

  TMemo* memo_;
  Source source_;
  QCompleter* completer_;
  QStringListModel* words_;
};

}  // namespace qv::app
