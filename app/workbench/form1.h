// TForm1 is the workbench's main window: a row of query tabs (one SQL
// script each, stored as sql/query<N>.sql in the programs' own folder), a box
// for the database folder with Browse, the buttons Run, New tab, Save tabs
// and Undo, a read-only grid over the records of the one dataset Quorvane1
// and a log pane that shows the log after every run.
//
// Around those parts: a status line below the log pane (the window is
// that much taller, so every part keeps its size and place above it), a
// highlighter in every query memo, Run selection, copy and CSV export of
// the result, a prompt when closing would lose typed SQL, a warning
// before Save tabs or Run would lose characters an 8-bit text cannot hold,
// a schema pane at the left (the window widens for it), completion in the
// query memos, and a form that edits one record of a result.
//
// The handlers are public so that tests can press the buttons the way the
// user does; an error a handler raises goes to the application's error
// handler and the window goes on.
#pragma once

#include <QList>
#include <QWidget>
#include <memory>
#include <string>

#include "dataset/quorvane.h"
#include "platform/qt/data_source.h"
#include "platform/qt/db_grid.h"
#include "platform/qt/memo.h"

class QBoxLayout;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace qv::app {

class TPanel;
class SchemaTree;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Creates every part of the window, Quorvane1 first (which creates the
  // empty log file in the programs' own folder, or keeps the log in memory
  // only when it cannot), then runs FormCreate. An error FormCreate raises is shown by
  // the error handler; the window keeps what was built by then.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  void FormCreate();
  void Button1Click();  // Browse
  void Button2Click();  // Run
  void Button3Click();  // New tab
  void Button4Click();  // Save tabs
  void Button5Click();  // Undo

  // The parts of the window, by their names.
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  TPanel* Panel1 = nullptr;
  QWidget* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QSplitter* Splitter2 = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TMemo* Memo1 = nullptr;
  std::unique_ptr<TQuorvane> Quorvane1;
  std::unique_ptr<TDataSource> DataSource1;

  // The status line below the log pane, and its height.
  QLabel* StatusLine = nullptr;
  static constexpr int kStatusLineHeight = 20;

  // The memo of tab `index`; nullptr outside the tabs.
  TMemo* TabMemo(int index) const;

  // Runs the active memo's selected text through the steps of Run.
  void RunSelection();
  // Runs the active memo's selection, or its whole text when nothing is
  // selected, as a full-SQL read (SQLite's SQL over the folder's tables,
  // read-only) through the steps of Run (form1_full_sql.cc).
  void RunFullSql();
  // Copies the grid's selection as tab-separated text; the titles come
  // first when `titles` or when whole rows are selected.
  void CopySelection(bool titles);
  // Writes the whole result, as shown, to the CSV file `path`.
  void ExportResult(const std::string& path);
  // The context menus of a query memo and of the grid.
  std::unique_ptr<QMenu> QueryMenu(TMemo* memo);
  std::unique_ptr<QMenu> GridMenu();
  // True when a tab's text differs from its query file, or it has none.
  bool HasUnsavedTabs() const;

  // The schema pane at the left of the described parts: hidden at start,
  // shown and hidden by F4 or the folder box's context menu. Showing it
  // widens the window by its width, so the described parts keep their
  // sizes. It lists the folder in the folder box, anew after each run and
  // when the folder changes.
  SchemaTree* SchemaPane = nullptr;
  static constexpr int kSchemaPaneWidth = 180;
  void ToggleSchemaPane();
  void RefreshSchema();
  // The folder box's context menu: its standard entries and the pane's.
  std::unique_ptr<QMenu> FolderMenu();
  // Whether row `row` of the grid is a record that "Edit record…" can
  // change, and the form that changes it.
  bool CanEditRecord(int row) const;
  void EditRecord(int row);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab follow the window's tab order.
  bool focusNextPrevChild(bool next) override;

 private:
  // The window is built area by area, top to bottom, in this order.
  // Form1 itself: name, caption, font, place and size.
  void SetUpWindow();
  // Panel1: the folder box Edit1 and Browse.
  void BuildFolderRow();
  // Panel2: PageControl1 and, in Panel3 on its right, New tab, Save tabs,
  // Undo and Run.
  void BuildQueryArea();
  // DBGrid1 and Memo1 with the two splitters, the grid's copy and menu.
  void BuildResultArea();
  // Panel1, Splitter1 and the status line, stacked in the client area.
  void StackAreas();
  // The keyboard shortcuts of Run, Save tabs and Run selection.
  void BindKeys();
  // The shortcut of RunFullSql, and its entry in a query memo's menu.
  void BindFullSqlKeys();
  void AddFullSqlEntry(QMenu& menu, TMemo* memo);
  // Puts the schema pane at the left of `described`, the layout of the
  // described parts, and binds its key.
  void AddSchemaPane(QBoxLayout* described);
  // Puts `name` into the active query tab at its cursor.
  void InsertName(const QString& name);
  // The grid menu's "Edit record…" for the grid's current row.
  void AddEditRecordAction(QMenu& menu);
  // Completion in a new query memo.
  void AttachCompleter(TMemo* memo);
  // Pressing `button` runs `handler` through Guarded.
  void OnClick(QPushButton* button, void (TForm1::*handler)());

  // What the buttons do.
  // Lets the folder picker choose Edit1's folder.
  void Browse();
  // Runs the active tab's whole text.
  void RunActiveTab();
  // Adds a tab sheet holding one memo that fills it; returns the memo.
  TMemo* AddTab(const QString& caption);
  // Writes every tab to its query file; false when it wrote nothing
  // because of a warning.
  bool SaveTabs();
  // Puts back the table the last change replaced.
  void UndoLastChange();

  // Sets tab `index`'s caption to the first 12 characters of its memo.
  void RefreshCaption(int index);
  // Edit1, Button1, DBGrid1, Run, New tab, Save tabs, Undo, PageControl1,
  // the active tab's memo, Memo1.
  QList<QWidget*> TabOrder() const;
  // Run needs a tab's memo: it is enabled exactly while a tab exists.
  void UpdateRunButton();
  // Runs `handler`, handing any error it raises to the error handler.
  void Guarded(void (TForm1::*handler)());

  // The steps of Run with `sql` as the script; `start` is the place in
  // tab `index`'s memo where `sql` begins.
  void RunScript(int index, const std::string& sql, int start);
  // Shows `text` in the status line, with `tip` as its tool tip.
  void ShowStatus(const QString& text, const QString& tip = QString());
  // Selects, in `memo`, the statement that reported the run's first error.
  void SelectFirstFailure(TMemo* memo, const std::string& sql, int start);
  // Warns when places [from, to) of `memo` hold a character an 8-bit text
  // cannot hold, selecting it; true when it warned.
  bool WarnUnstorable(int index, int from, int to, const QString& what_cannot);
  // Asks for a file and exports the result to it.
  void ExportResultAs();

  // The run under way is a full-SQL read.
  bool full_sql_run_ = false;
  // The result shown came from a full-SQL read, whose rows no dialect
  // statement maps to a table's records.
  bool result_full_sql_ = false;
};

// The query file of tab `index`: the programs' own folder, "sql/query",
// the number in decimal and ".sql".
std::string QueryFileName(int index);

// The caption a tab gets from its memo's text: its first 12 characters.
std::string TabCaption(const std::string& text);

}  // namespace qv::app
