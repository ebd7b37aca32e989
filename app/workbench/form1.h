// TForm1 is the workbench's main window: a row of query tabs (one SQL
// script each, stored as sql/query<N>.sql in the programs' own folder), a box
// for the database folder with Browse, the buttons Run, New tab, Save tabs
// and Undo, a read-only grid over the records of the one dataset Quorvane1
// and a log pane that shows the log after every run.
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

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace qv::app {

class TPanel;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Creates every part of the window, Quorvane1 first (which creates the
  // empty log file in the programs' own folder and raises InOutError when it
  // cannot), then runs FormCreate. An error FormCreate raises is shown by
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

  // The memo of tab `index`; nullptr outside the tabs.
  TMemo* TabMemo(int index) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift+Tab follow the window's tab order.
  bool focusNextPrevChild(bool next) override;

 private:
  // Adds a tab sheet holding one memo that fills it; returns the memo.
  TMemo* AddQueryTab(const QString& caption);
  // Sets tab `index`'s caption to the first 12 characters of its memo.
  void RefreshCaption(int index);
  // Edit1, Button1, DBGrid1, Run, New tab, Save tabs, Undo, PageControl1,
  // the active tab's memo, Memo1.
  QList<QWidget*> TabOrder() const;
  // Run needs a tab's memo: it is enabled exactly while a tab exists.
  void UpdateRunButton();
  // Runs `handler`, handing any error it raises to the error handler.
  void Guarded(void (TForm1::*handler)());
};

// The query file of tab `index`: the programs' own folder, "sql/query",
// the number in decimal and ".sql".
std::string QueryFileName(int index);

// The caption a tab gets from its memo's text: its first 12 characters.
std::string TabCaption(const std::string& text);

}  // namespace qv::app
