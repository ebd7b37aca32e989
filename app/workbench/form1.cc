#include "app/workbench/form1.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <chrono>
#include <optional>

#include "app/workbench/folder_browser.h"
#include "app/workbench/page_control.h"
#include "app/workbench/panel.h"
#include "app/workbench/plain_tip.h"
#include "app/workbench/run_notes.h"
#include "app/workbench/script_text.h"
#include "app/workbench/sql_highlighter.h"
#include "app/workbench/status_line.h"
#include "platform/application.h"
#include "platform/file_system.h"
#include "platform/program_folder.h"
#include "platform/qt/data_source.h"
#include "platform/qt/db_grid.h"
#include "platform/qt/error_box.h"
#include "platform/qt/latin1.h"
#include "platform/qt/memo.h"

namespace qv::app {
namespace {

QPushButton* MakeButton(const QString& name, const QString& caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  // Enter on a focused button presses that button, as on any form.
  button->setAutoDefault(true);
  return button;
}

// A run blocks the window; the wait cursor says so until it ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

std::string QueryFileName(int index) {
  return ProgramFolder() + "sql/query" + std::to_string(index) + ".sql";
}

std::string TabCaption(const std::string& text) {
  return text.substr(0, 12);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  // The dataset comes first. A log file that cannot be created leaves the
  // log in memory, where the log pane shows it; CreateMainForm warns.
  Quorvane1 = std::make_unique<TQuorvane>(nullptr, LogFileFailure::kGoOn);
  Quorvane1->Name = "Quorvane1";
  DataSource1 = std::make_unique<TDataSource>();
  DataSource1->setObjectName("DataSource1");
  DataSource1->SetDataSet(Quorvane1.get());

  setObjectName("Form1");
  setWindowTitle("Form1");
  QFont font("MS Sans Serif");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  // Outer position 156, 73; client area 525 x 424, and the status line
  // below it.
  move(156, 73);
  resize(525, 424 + kStatusLineHeight);

  // ---- Panel1: the folder box and Browse -----------------------------------
  Panel1 = new TPanel(this, "Panel1", QSize(525, 33));
  Panel1->setFixedHeight(33);
  Edit1 = new QLineEdit("Please browse the path of database");
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("Database path");
  Panel1->Place(Edit1, QRect(80, 7, 437, 21), akLeft | akTop | akRight);
  Button1 = MakeButton("Button1", "Browse");
  Panel1->Place(Button1, QRect(8, 8, 62, 20));

  // ---- Panel2: the query tabs, with the button column on the right ---------
  Panel2 = new QWidget;
  Panel2->setObjectName("Panel2");
  auto* panel2_layout = new QHBoxLayout(Panel2);
  panel2_layout->setContentsMargins(0, 0, 0, 0);
  panel2_layout->setSpacing(0);
  PageControl1 = new TPageControl;
  PageControl1->setObjectName("PageControl1");
  PageControl1->setToolTip("Sql queries");
  // A tab always shows its whole caption; tabs that do not fit the row
  // scroll.
  PageControl1->setElideMode(Qt::ElideNone);
  PageControl1->setUsesScrollButtons(true);
  Panel3 = new TPanel(nullptr, "Panel3", QSize(84, 152));
  Panel3->setFixedWidth(84);
  Button3 = MakeButton("Button3", "New tab");
  Panel3->Place(Button3, QRect(11, 1, 62, 20));
  Button4 = MakeButton("Button4", "Save tabs");
  Panel3->Place(Button4, QRect(11, 25, 62, 20));
  Button5 = MakeButton("Button5", "Undo");
  Panel3->Place(Button5, QRect(11, 107, 62, 20), akLeft | akBottom);
  Button2 = MakeButton("Button2", "Run");
  // The default button: Enter anywhere no control takes it presses Run.
  // (An auto-default button would give the mark up when it loses focus.)
  Button2->setAutoDefault(false);
  Button2->setDefault(true);
  Panel3->Place(Button2, QRect(11, 130, 62, 20), akLeft | akBottom);
  panel2_layout->addWidget(PageControl1, 1);
  panel2_layout->addWidget(Panel3, 0);

  // ---- The data grid and the log pane, between and below the splitters ----
  DBGrid1 = new TDBGrid;
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setToolTip("Result dataset");
  DBGrid1->SetDataSource(DataSource1.get());
  Memo1 = new TMemo;
  Memo1->setObjectName("Memo1");
  Memo1->setToolTip("Logfile contains");
  Memo1->SetText("Log file contains");
  Memo1->setTabChangesFocus(true);

  // Splitter1 below Panel2 changes Panel2's height; Splitter2 above Memo1
  // changes Memo1's height. The grid takes whatever is left. A splitter
  // leaves each neighbour at least 30 pixels.
  for (QWidget* part :
       {Panel2, static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(Memo1)}) {
    part->setMinimumHeight(30);
  }
  Splitter2 = new QSplitter(Qt::Vertical);
  Splitter2->setObjectName("Splitter2");
  Splitter2->setHandleWidth(3);
  Splitter2->setChildrenCollapsible(false);
  Splitter2->addWidget(DBGrid1);
  Splitter2->addWidget(Memo1);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  Splitter2->setSizes({165, 68});

  Splitter1 = new QSplitter(Qt::Vertical);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(Panel2);
  Splitter1->addWidget(Splitter2);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({152, 424 - 33 - 152 - 3});

  auto* form_layout = new QVBoxLayout(this);
  form_layout->setContentsMargins(0, 0, 0, 0);
  form_layout->setSpacing(0);
  form_layout->addWidget(Panel1);
  form_layout->addWidget(Splitter1, 1);

  StatusLine = new QLabel;
  StatusLine->setObjectName("StatusLine");
  StatusLine->setFixedHeight(kStatusLineHeight);
  // A long status is cut at the window's right edge: its text never makes
  // the window wider.
  StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  StatusLine->setContentsMargins(4, 0, 4, 0);
  StatusLine->setTextFormat(Qt::PlainText);
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form_layout->addWidget(StatusLine, 0);

  connect(Button1, &QPushButton::clicked, this,
          [this] { Guarded(&TForm1::Button1Click); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { Guarded(&TForm1::Button2Click); });
  connect(Button3, &QPushButton::clicked, this,
          [this] { Guarded(&TForm1::Button3Click); });
  connect(Button4, &QPushButton::clicked, this,
          [this] { Guarded(&TForm1::Button4Click); });
  connect(Button5, &QPushButton::clicked, this,
          [this] { Guarded(&TForm1::Button5Click); });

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

  // The grid: Ctrl+C copies its selection, its menu copies and exports.
  auto* copy = new QAction("Copy", DBGrid1);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopySelection(false); });
  DBGrid1->addAction(copy);
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    GridMenu()->exec(DBGrid1->viewport()->mapToGlobal(at));
  });

  UpdateRunButton();
  Guarded(&TForm1::FormCreate);
}

TForm1::~TForm1() {
  // The grid lets go of the dataset before the dataset goes.
  DBGrid1->SetDataSource(nullptr);
  Quorvane1->Close();
}

void TForm1::FormCreate() {
  const std::string folder = ProgramFolder();
  for (int n = 0;; ++n) {
    const std::string file = QueryFileName(n);
    if (!FileExists(file)) break;
    TMemo* memo = AddQueryTab(QString());
    memo->LoadFromFile(file);
    RefreshCaption(n);
  }
  Edit1->setText(ToQString(folder + "data/testdb/"));
  Button5->setEnabled(false);
}

void TForm1::Button1Click() {
  TFolderBrowser picker(this);
  picker.SetFolder(FromQString(Edit1->text()));
  if (picker.Execute()) Edit1->setText(ToQString(picker.Folder() + "/"));
}

void TForm1::Button2Click() {
  const int index = PageControl1->currentIndex();
  TMemo* memo = TabMemo(index);
  if (!memo) return;
  if (WarnUnstorable(index, 0, memo->document()->characterCount() - 1,
                     "the engine's 8-bit text cannot hold. Nothing was run"))
    return;
  RunScript(index, memo->Text(), 0);
}

void TForm1::RunSelection() {
  const int index = PageControl1->currentIndex();
  TMemo* memo = TabMemo(index);
  if (!memo || !Button2->isEnabled()) return;
  const QTextCursor cursor = memo->textCursor();
  if (!cursor.hasSelection()) {
    ShowStatus("Nothing is selected to run");
    return;
  }
  const int from = cursor.selectionStart();
  const int to = cursor.selectionEnd();
  if (WarnUnstorable(index, from, to,
                     "the engine's 8-bit text cannot hold. Nothing was run"))
    return;
  const std::string text = memo->Text();
  const size_t begin = ByteOfPlace(*memo, from);
  const size_t end = ByteOfPlace(*memo, to);
  RunScript(index, text.substr(begin, end - begin), from);
}

void TForm1::RunScript(int index, const std::string& sql, int start) {
  TMemo* memo = TabMemo(index);
  RefreshCaption(index);
  const auto began = std::chrono::steady_clock::now();
  try {
    WaitCursor wait;
    Quorvane1->Close();
    Quorvane1->DataBase = FromQString(Edit1->text());
    Quorvane1->Sql = sql;
    Quorvane1->Open();
  } catch (...) {
    ShowStatus("The result of the run could not be opened");
    throw;
  }
  const auto took = std::chrono::steady_clock::now() - began;
  // The log pane shows the log and, below it, the run's notes; the marks
  // of an earlier run's notes go, and the run tab shows this run's.
  const std::vector<Note>& notes = Quorvane1->Notes();
  Memo1->SetText(LogPaneText(Quorvane1->LogText(), notes));
  for (int n = 0; n < PageControl1->count(); ++n) {
    if (auto* highlighter = TabMemo(n)->findChild<SqlHighlighter*>())
      highlighter->SetNoteMarks(n == index ? NoteMarks(notes, sql, start)
                                           : std::vector<NoteMark>());
  }
  Button5->setEnabled(Quorvane1->UpdateUndo());

  RunFacts facts;
  facts.has_result = Quorvane1->FieldCount() > 0;
  facts.records = facts.has_result ? Quorvane1->RecordCount() : 0;
  facts.milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  if (const TStrGrid* grid = Quorvane1->ResultGrid()) {
    // A change whose last rename failed leaves the backup as a second name
    // of the table file it did not replace: nothing changed.
    if (!grid->BackupFile.empty() && grid->TableLeft != grid->BackupLeft)
      facts.changed_table = grid->TableFile;
    facts.added = grid->Changes.added;
    facts.removed = grid->Changes.removed;
    facts.changed = grid->Changes.changed;
  }
  facts.undo_available = Button5->isEnabled();
  facts.error = Quorvane1->LastError();
  if (const auto failure = Quorvane1->FirstFailure()) {
    facts.failed_statement = failure->number;
    // The status names the error of the statement that failed first, not
    // the last one of the run.
    const TStrGrid* grid = Quorvane1->ResultGrid();
    if (grid && !grid->FirstFailureError.empty()) facts.error = grid->FirstFailureError;
  }
  facts.notes = int(notes.size());
  ShowStatus(RunStatus(facts), NotesTip(notes));

  const std::string error = Quorvane1->LastError();
  if (!error.empty()) {
    SelectFirstFailure(memo, sql, start);
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    ToQString(error), QMessageBox::Ok, this);
    box.setObjectName("LastErrorBox");
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

void TForm1::ShowStatus(const QString& text, const QString& tip) {
  StatusLine->setText(text);
  StatusLine->setToolTip(PlainToolTip(tip));
}

void TForm1::SelectFirstFailure(TMemo* memo, const std::string& sql, int start) {
  const auto failure = Quorvane1->FirstFailure();
  if (!memo || !failure) return;
  QTextCursor cursor(memo->document());
  cursor.setPosition(PlaceOfByte(sql, failure->begin, start));
  cursor.setPosition(PlaceOfByte(sql, failure->end, start), QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

bool TForm1::WarnUnstorable(int index, int from, int to, const QString& what_cannot) {
  TMemo* memo = TabMemo(index);
  if (!memo) return false;
  const QString text = memo->document()->toRawText().mid(from, to - from);
  auto found = FindUnstorable(text);
  if (!found) return false;
  const int place = from + found->position;
  found->line = memo->document()->findBlock(place).blockNumber() + 1;
  PageControl1->setCurrentIndex(index);
  QTextCursor cursor(memo->document());
  cursor.setPosition(place);
  cursor.setPosition(place + found->length, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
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

void TForm1::Button3Click() {
  AddQueryTab("Empty");
}

void TForm1::Button4Click() {
  SaveTabs();
}

bool TForm1::SaveTabs() {
  // Nothing is written while any tab holds a character its file cannot.
  for (int n = 0; n < PageControl1->count(); ++n) {
    TMemo* memo = TabMemo(n);
    if (WarnUnstorable(n, 0, memo->document()->characterCount() - 1,
                       "an 8-bit query file cannot hold. Nothing was saved"))
      return false;
  }
  const int tabs = PageControl1->count();
  int saved = 0;
  try {
    for (int n = 0; n < tabs; ++n) {
      TabMemo(n)->SaveToFile(QueryFileName(n));
      ++saved;
    }
  } catch (...) {
    ShowStatus(SaveStatus(saved, tabs, "query" + std::to_string(saved) + ".sql"));
    throw;
  }
  ShowStatus(SaveStatus(saved, tabs, ""));
  return true;
}

void TForm1::Button5Click() {
  const std::string table = Quorvane1->UndoTable();
  const std::string refused = Quorvane1->Undo();
  Button5->setEnabled(Quorvane1->UpdateUndo());
  // Undo refuses while another program holds the folder, or once the table
  // or its backup is no longer what this window's change left.
  ShowStatus(UndoStatus(refused.empty() ? table : "", Button5->isEnabled()));
  if (!refused.empty()) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    ToQString(refused), QMessageBox::Ok, this);
    box.setObjectName("UndoRefusedBox");
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

std::unique_ptr<QMenu> TForm1::QueryMenu(TMemo* memo) {
  std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
  menu->addSeparator();
  QAction* run =
      menu->addAction("Run selection", this, [this] { Guarded(&TForm1::RunSelection); });
  run->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return));
  run->setEnabled(memo->textCursor().hasSelection() && Button2->isEnabled());
  return menu;
}

TMemo* TForm1::TabMemo(int index) const {
  QWidget* sheet = PageControl1->widget(index);
  return sheet ? sheet->findChild<TMemo*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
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

TMemo* TForm1::AddQueryTab(const QString& caption) {
  auto* sheet = new QWidget;
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* memo = new TMemo(sheet);
  layout->addWidget(memo);
  // Tab leaves the memo for the next part of the window.
  memo->setTabChangesFocus(true);
  new SqlHighlighter(memo);
  memo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(
      memo, &QWidget::customContextMenuRequested, this,
      [this, memo](const QPoint& at) { QueryMenu(memo)->exec(memo->mapToGlobal(at)); });
  PageControl1->addTab(sheet, caption);
  UpdateRunButton();
  return memo;
}

void TForm1::RefreshCaption(int index) {
  PageControl1->setTabText(index, ToQString(TabCaption(TabMemo(index)->Text())));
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

void TForm1::UpdateRunButton() {
  Button2->setEnabled(PageControl1->count() > 0);
}

void TForm1::Guarded(void (TForm1::*handler)()) {
  RunHandler([this, handler] { (this->*handler)(); });
}

}  // namespace qv::app
