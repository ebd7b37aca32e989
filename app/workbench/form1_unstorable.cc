// The warning before Run or Save tabs would lose a character that the
// engine's and the query files' 8-bit text cannot hold.
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextBlock>

#include "app/workbench/form1.h"
#include "app/workbench/script_text.h"
#include "platform/qt/latin1.h"

namespace qv::app {

// True means a character was found and the user has been told, so the caller must stop; false also
// covers an index without a memo. The range is in document positions, with `to` excluded.
bool TForm1::WarnUnstorable(int index, int from, int to, const QString& what_cannot) {
  TMemo* memo = TabMemo(index);
  if (!memo) return false;
  const QString text = memo->document()->toRawText().mid(from, to - from);
  auto found = FindUnstorable(text);
  if (!found) return false;
  // The search saw only the cut-out text, so its position is moved back by `from`: with from 10, a
  // find at 4 is place 14.
  const int place = from + found->position;
  // Counted in the whole document, not in the range searched, and from 1.
  found->line = memo->document()->findBlock(place).blockNumber() + 1;
  PageControl1->setCurrentIndex(index);
  QTextCursor cursor(memo->document());
  cursor.setPosition(place);
  cursor.setPosition(place + found->length, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
  // Tabs are counted from 1 but files from 0: index 0 reads "Tab 1 (query0.sql)".
  const QString where = QString("Tab %1 (%2): ")
                            .arg(index + 1)
                            .arg(ToQString("query" + std::to_string(index) + ".sql"));
  const QString message = where + UnstorableText(*found, what_cannot);
  ShowStatus(message);
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), message,
                  QMessageBox::Ok, this);
  box.setObjectName("UnstorableBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return true;
}

}  // namespace qv::app
