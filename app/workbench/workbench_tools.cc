/*
 * Adds keys, menus and marks to the main window by driving the form's own widgets. A shortcut or
 * an entry of the query menu ends in Do, which clicks a button of the form or calls a method here.
 * Separately, Watch takes up each memo's sheet, ReadSaved keeps the lines of its query file in
 * saved_, and UpdateMark compares the memo with them to set the unsaved dot. FollowCursor ties the
 * status label to the active memo. The form's widgets must exist before the constructor runs, as
 * it connects to them at once.
 */
#include "app/workbench/workbench_tools.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "app/workbench/dialog_mnemonics.h"
#include "app/workbench/find_dialog.h"
#include "app/workbench/form1.h"
#include "app/workbench/history_dialog.h"
#include "app/workbench/key_list.h"
#include "app/workbench/schema_pane.h"
#include "app/workbench/status_label.h"
#include "platform/file_system.h"
#include "platform/qt/latin1.h"

namespace qv::app {
namespace {

// The mark of a tab whose text is not in its query file: a filled dot.
QIcon UnsavedIcon() {
  QIcon icon;
  for (const int size : {8, 16}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0x91, 0x2a));
    // The half-pixel inset keeps the smoothed edge inside the pixmap: at size 16 the dot runs from
    // 0.5 to 15.5.
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The memo a tab sheet holds.
TMemo* SheetMemo(QWidget* sheet) {
  // Only direct children are looked at, so a memo nested deeper in the sheet is not found.
  return sheet ? sheet->findChild<TMemo*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}

}  // namespace

// Works because the constructor makes the tools a direct child of the form; before that the result
// is nullptr.
WorkbenchTools* ToolsOf(const TForm1& form) {
  return form.findChild<WorkbenchTools*>(QString(), Qt::FindDirectChildrenOnly);
}

WorkbenchTools::WorkbenchTools(TForm1* form) : QObject(form), form_(form) {
  setObjectName("WorkbenchTools");
  new DialogMnemonics(form, this);
  BindKeys();

  // Ctrl+Tab and Ctrl+Shift+Tab leave the grid, whose Tab goes from cell
  // to cell.
  form->DBGrid1->installEventFilter(this);

  // The recent folders are the Browse button's menu; a click still
  // browses.
  form->Button1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(
      form->Button1, &QWidget::customContextMenuRequested, this,
      [this](const QPoint& at) { BrowseMenu()->exec(form_->Button1->mapToGlobal(at)); });

  // Every tab the window adds, now and later.
  if (auto* stack = form->PageControl1->findChild<QStackedWidget*>()) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so a new tab arrives there as a
    // ChildAdded event, which eventFilter passes to Watch.
    stack->installEventFilter(this);
  }
  // Tabs that were there before the filter sent their ChildAdded unheard, so they are watched from
  // here.
  for (int n = 0; n < form->PageControl1->count(); ++n)
    Watch(form->PageControl1->widget(n));
  // Heard after the button's own handler, which has written the files.
  connect(form->Button4, &QPushButton::clicked, this, &WorkbenchTools::MarkSaved);

  connect(form->PageControl1, &QTabWidget::currentChanged, this,
          &WorkbenchTools::FollowCursor);
  // The signal tells only of later changes, so the tab active now is taken up by hand.
  FollowCursor();
}

void WorkbenchTools::BindKeys() {
  for (const KeyEntry& key : KeyList()) {
    // Such entries are there for the Keys list only and get no shortcut.
    if (key.action == KeyAction::kNone) continue;
    auto* shortcut = new QShortcut(QKeySequence(key.keys), form_);
    shortcut->setObjectName("Key " + key.keys);
    // Copied, because the lambda outlives the loop's `key`.
    const KeyAction action = key.action;
    connect(shortcut, &QShortcut::activated, this, [this, action] { Do(action); });
  }
}

// Going through a button's click() runs whatever is connected to the button, so a key does the
// same as the mouse.
void WorkbenchTools::Do(KeyAction action) {
  switch (action) {
    case KeyAction::kNone:
      break;
    case KeyAction::kNewTab:
      form_->Button3->click();
      break;
    case KeyAction::kUndo:
      if (form_->Button5->isEnabled()) form_->Button5->click();
      break;
    case KeyAction::kBrowse:
      form_->Button1->click();
      break;
    case KeyAction::kFolderBox:
      form_->Edit1->setFocus(Qt::ShortcutFocusReason);
      form_->Edit1->selectAll();
      break;
    case KeyAction::kNextTab:
      SwitchTab(1);
      break;
    case KeyAction::kPreviousTab:
      SwitchTab(-1);
      break;
    case KeyAction::kNextPart:
      MovePart(1);
      break;
    case KeyAction::kPreviousPart:
      MovePart(-1);
      break;
    case KeyAction::kFind:
      OpenFinder(false);
      break;
    case KeyAction::kFindNext:
      FindAgain(false);
      break;
    case KeyAction::kFindPrevious:
      FindAgain(true);
      break;
    case KeyAction::kReplace:
      OpenFinder(true);
      break;
    case KeyAction::kGoToLine:
      AskLine();
      break;
    case KeyAction::kHistory:
      ShowHistory();
      break;
    case KeyAction::kKeys:
      ShowKeys();
      break;
  }
}

void WorkbenchTools::AddQueryMenuEntries(QMenu& menu) {
  menu.addSeparator();
  struct Entry {
    const char* text;
    KeyAction action;
  };
  for (const Entry& entry : {Entry{"History\u2026", KeyAction::kHistory},
                             Entry{"Find\u2026", KeyAction::kFind},
                             Entry{"Replace\u2026", KeyAction::kReplace},
                             Entry{"Go to line\u2026", KeyAction::kGoToLine},
                             Entry{"Keys", KeyAction::kKeys}}) {
    const KeyAction action = entry.action;
    QAction* item = menu.addAction(entry.text, this, [this, action] { Do(action); });
    for (const KeyEntry& key : KeyList()) {
      // Shows the key beside the entry. setShortcut replaces the earlier one, so of several keys
      // for one action the last listed is shown.
      if (key.action == action) item->setShortcut(QKeySequence(key.keys));
    }
  }
}

QPlainTextEdit* WorkbenchTools::ActiveMemo() const {
  return form_->TabMemo(form_->PageControl1->currentIndex());
}

void WorkbenchTools::MovePart(int step) {
  QList<QWidget*> parts;
  // The schema pane, while it shows, is the first area at the left.
  if (form_->SchemaPane && form_->SchemaPane->isVisibleTo(form_))
    parts << form_->SchemaPane;
  parts << form_->Edit1;
  if (QPlainTextEdit* memo = ActiveMemo()) parts << memo;
  parts << form_->DBGrid1 << form_->Memo1;
  QWidget* focus = QApplication::focusWidget();
  qsizetype at = -1;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // The focus may lie in a child of an area, such as an editor inside the grid, which counts as
    // the area itself.
    if (focus && (parts[i] == focus || parts[i]->isAncestorOf(focus))) at = i;
  }
  // From elsewhere (a button), F6 starts at the folder box, Shift+F6 at
  // the log pane.
  const qsizetype n = parts.size();
  // % keeps the sign of its left side, hence the added n: with 4 areas, one step back from the
  // first is (-1 % 4 + 4) % 4 = 3, the last.
  const qsizetype to = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  parts[to]->setFocus(Qt::ShortcutFocusReason);
}

void WorkbenchTools::SwitchTab(int step) {
  QTabWidget* tabs = form_->PageControl1;
  const int n = tabs->count();
  // Without tabs the remainder below would divide by zero.
  if (n == 0) return;
  // Goes round at both ends: with 3 tabs, one step on from index 2 gives 0. The change of tab also
  // sets off FollowCursor.
  tabs->setCurrentIndex(((tabs->currentIndex() + step) % n + n) % n);
  if (QPlainTextEdit* memo = ActiveMemo()) memo->setFocus(Qt::ShortcutFocusReason);
}

void WorkbenchTools::OpenFinder(bool replace) {
  // Made at first use and then kept, so FindAgain can ask it for the last search. It is given a
  // function and not a memo, so that it gets the tab active at the time it asks.
  if (!finder_) finder_ = new FindDialog([this] { return ActiveMemo(); }, form_);
  // The selected word, when it is on one line, is what is looked for.
  QString what;
  if (QPlainTextEdit* memo = ActiveMemo()) {
    const QString selected = memo->textCursor().selectedText();
    // selectedText() gives line breaks as paragraph separators, not '\n'. A selection across lines
    // leaves `what` empty.
    if (!selected.contains(QChar::ParagraphSeparator)) what = selected;
  }
  finder_->Open(replace, what);
}

void WorkbenchTools::FindAgain(bool backwards) {
  // With nothing searched for yet, the key for the next place opens the finder instead.
  if (!finder_ || finder_->What().isEmpty()) {
    OpenFinder(false);
    return;
  }
  // The finder's message goes to the status line too, so that a failed search shows without the
  // dialog.
  if (!finder_->FindNext(backwards)) form_->StatusLine->setText(finder_->Result());
}

void WorkbenchTools::AskLine() {
  QPlainTextEdit* memo = ActiveMemo();
  if (!memo) return;
  const int lines = memo->document()->blockCount();
  QInputDialog dialog(form_);
  dialog.setObjectName("GoToLineDialog");
  dialog.setWindowTitle("Go to line");
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setLabelText(QString("&Line (1 to %1):").arg(lines));
  // The dialog admits only lines the text has, and it starts at the cursor's line, counted from 1
  // as in the status label.
  dialog.setIntRange(1, lines);
  dialog.setIntValue(memo->textCursor().blockNumber() + 1);
  dialog.setOkButtonText("&Go");
  dialog.setCancelButtonText("Cancel");
  if (dialog.exec() != QDialog::Accepted) return;
  GoToLine(*memo, dialog.intValue());
  memo->setFocus(Qt::OtherFocusReason);
}

void WorkbenchTools::ShowHistory() {
  HistoryDialog dialog(ReadRuns(RunHistoryFile()), form_);
  if (dialog.exec() != QDialog::Accepted) return;
  const RunRecord* run = dialog.Chosen();
  // Cancelling, or accepting with no run chosen, leaves the tabs as they are.
  if (!run) return;
  // A tab made as New tab makes it, holding the script and captioned from
  // it as a loaded tab is; it becomes the active tab.
  form_->Button3->click();
  // Relies on the button adding its tab at the end; the index is taken after the click for that
  // reason.
  const int index = form_->PageControl1->count() - 1;
  TMemo* memo = form_->TabMemo(index);
  if (!memo) return;
  memo->SetText(run->text);
  form_->PageControl1->setTabText(index, ToQString(TabCaption(run->text)));
  form_->PageControl1->setCurrentIndex(index);
  // Compared once more now that the tab holds the script and has its place.
  UpdateMark(form_->PageControl1->widget(index));
  memo->setFocus(Qt::OtherFocusReason);
}

void WorkbenchTools::ShowKeys() {
  QDialog dialog(form_);
  dialog.setObjectName("KeysDialog");
  dialog.setWindowTitle("Keys");
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QTreeWidget;
  list->setObjectName("KeyList");
  list->setHeaderLabels({"Key", "What it does"});
  list->setRootIsDecorated(false);
  // Entries without an action keep their text as written, since it need not be a key sequence that
  // QKeySequence can read.
  for (const KeyEntry& key : KeyList()) {
    // Bound keys in the form the desktop shows them.
    const QString shown = key.action == KeyAction::kNone
                              ? key.keys
                              : QKeySequence(key.keys).toString(QKeySequence::NativeText);
    list->addTopLevelItem(new QTreeWidgetItem({shown, key.what}));
  }
  list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox;
  // The reject role makes the button box emit rejected(), which closes the dialog.
  buttons->addButton("Close", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.resize(600, 480);
  dialog.exec();
}

QStringList WorkbenchTools::RecentFolders() const {
  QStringList folders;
  const std::vector<RunRecord> runs = ReadRuns(RunHistoryFile());
  // Walks from the last run kept to the first and takes each folder once, up to ten. Runs in A, B,
  // A, C give C, A, B.
  for (auto run = runs.rbegin(); run != runs.rend() && folders.size() < 10; ++run) {
    const QString folder = ToQString(run->folder);
    if (!folder.isEmpty() && !folders.contains(folder)) folders << folder;
  }
  return folders;
}

// The caller owns the menu and must keep it until exec() returns; the constructor's lambda does so
// through the temporary. It is built anew each time, so it shows the runs kept by then.
std::unique_ptr<QMenu> WorkbenchTools::BrowseMenu() {
  auto menu = std::make_unique<QMenu>();
  menu->setObjectName("RecentFolders");
  menu->addSection("Recent folders");
  const QStringList folders = RecentFolders();
  if (folders.isEmpty()) menu->addAction("No runs kept yet")->setEnabled(false);
  for (const QString& folder : folders) {
    QAction* item = menu->addAction(folder, this, [this, folder] {
      // Choosing a folder fills the folder box and moves the focus there, ready for editing.
      form_->Edit1->setText(folder);
      form_->Edit1->setFocus(Qt::OtherFocusReason);
    });
    // A folder's name is shown as it stands, "&" included.
    item->setText(QString(folder).replace("&", "&&"));
  }
  menu->addSeparator();
  menu->addAction("Browse\u2026", form_->Button1, &QPushButton::click);
  return menu;
}

// The tab's icon is itself the record of the mark: no icon means the text matches its file.
bool WorkbenchTools::MarkedUnsaved(int index) const {
  return !form_->PageControl1->tabIcon(index).isNull();
}

// The sheet must already hold its memo as a direct child; a widget without one is passed over and
// not looked at again.
void WorkbenchTools::Watch(QWidget* sheet) {
  TMemo* memo = SheetMemo(sheet);
  if (!memo) return;
  connect(memo->document(), &QTextDocument::contentsChanged, this,
          [this, sheet] { UpdateMark(sheet); });
  // A tab is added before its text is loaded: its file is read once the
  // tab has its place and its text.
  QMetaObject::invokeMethod(
      this,
      [this, sheet] {
        ReadSaved(sheet);
        UpdateMark(sheet);
      },
      Qt::QueuedConnection);
  // Serves the tabs already in place at once. For a tab still being added the index can be -1
  // here, which leaves the mark to the queued call above.
  ReadSaved(sheet);
  UpdateMark(sheet);
}

void WorkbenchTools::ReadSaved(QWidget* sheet) {
  const int index = form_->PageControl1->indexOf(sheet);
  std::optional<std::vector<std::string>>& saved = saved_[sheet];
  // Emptied first, so that each early return and a failed read leave "no saved text" and not the
  // lines of an earlier read. UpdateMark takes that state as unsaved.
  saved.reset();
  if (index < 0) return;
  // The file goes with the tab's index and not with the sheet, so the index is looked up at each
  // read.
  const std::string file = QueryFileName(index);
  if (!FileExists(file)) return;
  // The lines the file shows when loaded into a memo, as closing compares
  // them: a file the memo shows differently (LF ends, a last line without
  // one) is no change.
  try {
    TMemo loaded;
    loaded.SetText(TMemo::FileText(file));
    saved = loaded.Lines();
  } catch (const std::exception&) {
  }
}

void WorkbenchTools::UpdateMark(QWidget* sheet) {
  const int index = form_->PageControl1->indexOf(sheet);
  TMemo* memo = SheetMemo(sheet);
  if (index < 0 || !memo) return;
  const std::optional<std::vector<std::string>>& saved = saved_[sheet];
  // A tab without a readable query file counts as unsaved even when its memo is empty.
  const bool unsaved = !saved || memo->Lines() != *saved;
  // Built at the first call and shared by the tabs; a pixmap needs the running application, so it
  // cannot be a global constant.
  static const QIcon icon = UnsavedIcon();
  // This runs at each change of a text, so the icon is touched only when the mark really changes.
  if (unsaved != !form_->PageControl1->tabIcon(index).isNull())
    form_->PageControl1->setTabIcon(index, unsaved ? icon : QIcon());
}

// Reads the files back instead of clearing the dots, so a tab whose file could not be written
// keeps its dot while the two differ.
void WorkbenchTools::MarkSaved() {
  for (int n = 0; n < form_->PageControl1->count(); ++n) {
    QWidget* sheet = form_->PageControl1->widget(n);
    ReadSaved(sheet);
    UpdateMark(sheet);
  }
}

void WorkbenchTools::FollowCursor() {
  // Must come first: otherwise the memo of the tab just left would go on writing its place into
  // the label.
  disconnect(cursor_connection_);
  auto* status = qobject_cast<StatusLabel*>(form_->StatusLine);
  if (!status) return;
  QPlainTextEdit* memo = ActiveMemo();
  if (!memo) {
    // Without a memo the label gives the room of the place back to the status text.
    status->SetPlace(QString());
    return;
  }
  cursor_connection_ = connect(memo, &QPlainTextEdit::cursorPositionChanged, this,
                               [status, memo] { status->SetPlace(CursorPlace(*memo)); });
  status->SetPlace(CursorPlace(*memo));
}

bool WorkbenchTools::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_->DBGrid1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt usually reports Shift+Tab as Key_Backtab, so both keys are accepted, and either Backtab
    // or the Shift modifier means back.
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && (key->modifiers() & Qt::ControlModifier)) {
      const bool back =
          key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
      // The window's own Tab, which follows its tab order.
      QKeyEvent step(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                     back ? Qt::ShiftModifier : Qt::NoModifier);
      // Sent to the form and not to the grid, so it does not come back through this filter.
      // sendEvent returns after delivery, which lets the event live on the stack.
      QApplication::sendEvent(form_, &step);
      // The grid must not see the key as well, or it would also move between cells.
      return true;
    }
  }
  // The filter sits on the grid and the tab stack, so leaving out the grid leaves the stack.
  if (event->type() == QEvent::ChildAdded && watched != form_->DBGrid1) {
    auto* child = static_cast<QChildEvent*>(event)->child();
    // A child that is no widget, such as a layout, cannot be a tab's sheet. The event is still
    // passed on below, as the stack needs it too.
    if (child->isWidgetType()) Watch(static_cast<QWidget*>(child));
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qv::app
