#include "app/workbench/memo_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTimer>

#include "app/workbench/script_text.h"
#include "platform/qt/latin1.h"
#include "platform/qt/memo.h"
#include "platform/text.h"

namespace qv::app {

namespace {

// Letters of a word typed before the list opens by itself.
constexpr size_t kLettersBeforeList = 2;

bool IsCtrlSpace(const QKeyEvent* key) {
  return key->key() == Qt::Key_Space &&
         (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
         !(key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier));
}

}  // namespace

MemoCompleter::MemoCompleter(TMemo* memo, Source source)
    : QObject(memo), memo_(memo), source_(std::move(source)) {
  setObjectName("MemoCompleter");
  words_ = new QStringListModel(this);
  completer_ = new QCompleter(words_, this);
  completer_->setWidget(memo);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setModelSorting(QCompleter::UnsortedModel);
  completer_->setMaxVisibleItems(10);
  completer_->popup()->setObjectName("CompletionList");
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          &MemoCompleter::Insert);
  memo->installEventFilter(this);
  // After the completer's own filter, so that this one sees the keys first.
  completer_->popup()->installEventFilter(this);
}

bool MemoCompleter::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* list = completer_->popup();
  if ((watched != memo_ && watched != list) || event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (IsCtrlSpace(key)) {
    Update(true);
    return true;
  }
  // While the list shows it has the keys: a word is chosen on Enter or
  // Tab, Escape closes the list, the arrows up and down move in it, and
  // the others go on to the memo. Once the memo has taken a key that types
  // or moves the cursor along the line, the word before the cursor is
  // looked at again.
  const int code = key->key();
  const bool again = !key->text().isEmpty() || code == Qt::Key_Backspace ||
                     code == Qt::Key_Delete || code == Qt::Key_Left ||
                     code == Qt::Key_Right || code == Qt::Key_Home || code == Qt::Key_End;
  if (list->isVisible()) {
    // Taken here: the completer would hand them to the memo first, which
    // takes Enter as a line break and Tab as a step to the next part.
    switch (code) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      case Qt::Key_Tab: {
        const QModelIndex chosen = list->currentIndex();
        list->hide();
        if (chosen.isValid()) Insert(chosen.data(Qt::DisplayRole).toString());
        return true;
      }
      case Qt::Key_Escape:
      case Qt::Key_Backtab:
        list->hide();
        return true;
      default:
        break;
    }
  }
  if (again && code != Qt::Key_Escape && code != Qt::Key_Return &&
      code != Qt::Key_Enter && code != Qt::Key_Tab)
    QTimer::singleShot(0, this, [this] { Update(false); });
  return false;
}

void MemoCompleter::Update(bool asked) {
  QAbstractItemView* list = completer_->popup();
  const std::string text = memo_->Text();
  const size_t cursor = ByteOfPlace(*memo_, memo_->textCursor().position());
  // Unasked, only at the end of a word of two letters or more: the script
  // is read further only then.
  if (!asked) {
    size_t letters = 0;
    while (letters < cursor && IsWordByte(text[cursor - letters - 1])) ++letters;
    const bool word_ends = cursor >= text.size() || !IsWordByte(text[cursor]);
    if (!word_ends || letters < kLettersBeforeList) {
      list->hide();
      return;
    }
  }
  const CompletionPlace place = CompletionAt(text, cursor);
  if (place.quiet) {
    list->hide();
    return;
  }
  const std::vector<Completion> offered = source_(text, cursor);
  QStringList words;
  for (const Completion& c : offered) words << ToQString(c.word);
  // Nothing to add when the only word is what was typed.
  if (words.isEmpty() ||
      (!asked && offered.size() == 1 && SameText(offered[0].word, place.prefix))) {
    list->hide();
    return;
  }
  words_->setStringList(words);
  for (int i = 0; i < int(offered.size()); ++i) {
    const Completion& c = offered[size_t(i)];
    const QString tip =
        c.kind == CompletionKind::kField
            ? "field" + (c.detail.empty() ? QString() : ", " + ToQString(c.detail))
        : c.kind == CompletionKind::kTable ? QString("table")
                                           : QString("keyword");
    words_->setData(words_->index(i), tip, Qt::ToolTipRole);
  }
  completer_->setCompletionPrefix(ToQString(place.prefix));
  list->setCurrentIndex(completer_->completionModel()->index(0, 0));
  QRect at = memo_->cursorRect();
  at.setWidth(list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() +
              8);
  completer_->complete(at);
}

void MemoCompleter::Insert(const QString& word) {
  QTextCursor cursor = memo_->textCursor();
  cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor,
                      int(completer_->completionPrefix().size()));
  cursor.insertText(word);
  memo_->setTextCursor(cursor);
}

}  // namespace qv::app
