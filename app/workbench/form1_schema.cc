// The schema pane: where it sits, its key and menu entry, how it widens
// the window, when it lists the folder again, and the names it puts into
// the active query tab.
#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>

#include "app/workbench/form1.h"
#include "app/workbench/schema_pane.h"
#include "platform/qt/latin1.h"

namespace qv::app {

namespace {

// Typing a folder lists it once the typing pauses, not at every key.
constexpr int kFolderTypingPauseMs = 300;

}  // namespace

// Puts the pane to the left of the layout handed in, which takes all the remaining width and is
// owned by the new outer layout from then on. The window must not have a layout of its own yet,
// and Edit1 must already exist because its signals are connected here.
void TForm1::AddSchemaPane(QBoxLayout* described) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  SchemaPane = new SchemaTree;
  SchemaPane->setFixedWidth(kSchemaPaneWidth);
  // Hidden at first, so RefreshSchema does nothing until ToggleSchemaPane shows the pane.
  SchemaPane->setVisible(false);
  outer->addWidget(SchemaPane, 0);
  outer->addLayout(described, 1);
  connect(SchemaPane, &SchemaTree::NameChosen, this, &TForm1::InsertName);

  auto* key = new QShortcut(QKeySequence(Qt::Key_F4), this);
  connect(key, &QShortcut::activated, this, &TForm1::ToggleSchemaPane);

  auto* pause = new QTimer(this);
  pause->setObjectName("SchemaFolderPause");
  pause->setSingleShot(true);
  pause->setInterval(kFolderTypingPauseMs);
  connect(pause, &QTimer::timeout, this, &TForm1::RefreshSchema);
  // start() on a running timer begins the wait again. Keys typed at 0, 100 and 200 ms therefore
  // cause one listing, at about 500 ms.
  connect(Edit1, &QLineEdit::textChanged, pause, [pause] { pause->start(); });
  Edit1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The temporary unique_ptr lives until exec returns, so the menu is deleted only after it has
  // closed.
  connect(Edit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { FolderMenu()->exec(Edit1->mapToGlobal(at)); });
}

// The window grows and shrinks by exactly the pane's width, so the other parts keep theirs.
void TForm1::ToggleSchemaPane() {
  const int width = kSchemaPaneWidth;
  if (!SchemaPane->isVisibleTo(this)) {
    SchemaPane->setVisible(true);
    resize(this->width() + width, height());
    // The pane has to be visible by now, since RefreshSchema skips a hidden one.
    RefreshSchema();
    SchemaPane->setFocus(Qt::ShortcutFocusReason);
    return;
  }
  // Asked before hiding, because a widget loses the focus when it is hidden. The focus goes to the
  // active query tab only if the pane had it; otherwise it stays where the user put it.
  const bool had_focus = SchemaPane->hasFocus();
  SchemaPane->setVisible(false);
  resize(this->width() - width, height());
  if (had_focus) {
    if (TMemo* memo = TabMemo(PageControl1->currentIndex()))
      memo->setFocus(Qt::ShortcutFocusReason);
  }
}

void TForm1::RefreshSchema() {
  // Runs and folder edits call this too. A hidden pane is not listed, and catches up when it is
  // next shown.
  if (!SchemaPane->isVisibleTo(this)) return;
  SchemaPane->Refresh(FromQString(Edit1->text()));
}

std::unique_ptr<QMenu> TForm1::FolderMenu() {
  std::unique_ptr<QMenu> menu(Edit1->createStandardContextMenu());
  menu->addSeparator();
  QAction* pane = menu->addAction("Show schema pane", this, &TForm1::ToggleSchemaPane);
  pane->setCheckable(true);
  // Setting the check mark emits toggled, not triggered, so it does not run ToggleSchemaPane.
  pane->setChecked(SchemaPane->isVisibleTo(this));
  pane->setShortcut(QKeySequence(Qt::Key_F4));
  return menu;
}

void TForm1::InsertName(const QString& name) {
  TMemo* memo = TabMemo(PageControl1->currentIndex());
  if (!memo) return;
  QTextCursor cursor = memo->textCursor();
  // Replaces the selection if there is one. textCursor() gave a copy, so it is set back to leave
  // the caret behind the name.
  cursor.insertText(name);
  memo->setTextCursor(cursor);
  memo->setFocus(Qt::OtherFocusReason);
}

}  // namespace qv::app
