// The window's keys: the shortcuts of Run, Save tabs and Run selection,
// Enter as the default button's key, and Tab following the window's tab
// order.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

#include "app/workbench/form1.h"

namespace qv::app {

void TForm1::BindKeys() {
  // F5 and Ctrl+Return press Run from anywhere in the window, the query
  // memos included (they take a plain Enter as a line break).
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
        QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (Button2->isEnabled()) Button2->click();
    });
  }

  // Ctrl+S presses Save tabs; Ctrl+Shift+Return runs the selection.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  connect(save, &QShortcut::activated, this, [this] { Button4->click(); });
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this,
            [this] { Guarded(&TForm1::RunSelection); });
  }
  BindFullSqlKeys();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // Enter that no control takes for itself presses the default button;
  // the keypad's Enter comes with the keypad modifier.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (Button2->isEnabled()) Button2->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

QList<QWidget*> TForm1::TabOrder() const {
  QList<QWidget*> order = {Edit1,   Button1, DBGrid1, Button2,
                           Button3, Button4, Button5, PageControl1};
  if (TMemo* memo = TabMemo(PageControl1->currentIndex())) order.append(memo);
  order.append(Memo1);
  return order;
}

bool TForm1::focusNextPrevChild(bool next) {
  const QList<QWidget*> order = TabOrder();
  // The part that holds the focus: the last one in the order that is the
  // focus widget or contains it (the active memo lies inside PageControl1).
  QWidget* focus = QApplication::focusWidget();
  qsizetype at = -1;
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (focus && (order[i] == focus || order[i]->isAncestorOf(focus))) at = i;
  }
  if (at < 0) return QWidget::focusNextPrevChild(next);
  const qsizetype n = order.size();
  for (qsizetype step = 1; step < n; ++step) {
    QWidget* part = order[((next ? at + step : at - step) % n + n) % n];
    if (part->isEnabled() && part->isVisibleTo(this) &&
        (part->focusPolicy() & Qt::TabFocus)) {
      part->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

}  // namespace qv::app
