// The window's making and its handlers: the constructor builds the parts
// area by area, FormCreate fills them, and each button's handler hands its
// press to the method that does the work.
#include "app/workbench/form1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/workbench/folder_browser.h"
#include "app/workbench/plain_tip.h"
#include "app/workbench/status_line.h"
#include "app/workbench/workbench_tools.h"
#include "platform/file_system.h"
#include "platform/program_folder.h"
#include "platform/qt/error_box.h"
#include "platform/qt/latin1.h"

namespace qv::app {

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  // The dataset comes first. A log file that cannot be created leaves the
  // log in memory, where the log pane shows it; CreateMainForm warns.
  Quorvane1 = std::make_unique<TQuorvane>(nullptr, LogFileFailure::kGoOn);
  Quorvane1->Name = "Quorvane1";
  DataSource1 = std::make_unique<TDataSource>();
  DataSource1->setObjectName("DataSource1");
  DataSource1->SetDataSet(Quorvane1.get());

  SetUpWindow();
  BuildFolderRow();
  BuildQueryArea();
  BuildResultArea();
  StackAreas();
  BindKeys();

  UpdateRunButton();
  Guarded(&TForm1::FormCreate);
  // Keys, find, history and the other tools around the described parts.
  new WorkbenchTools(this);
}

TForm1::~TForm1() {
  // The tools follow the parts' signals: they go before the parts do.
  delete ToolsOf(*this);
  // The grid lets go of the dataset before the dataset goes.
  DBGrid1->SetDataSource(nullptr);
  Quorvane1->Close();
}

void TForm1::FormCreate() {
  const std::string folder = ProgramFolder();
  for (int n = 0;; ++n) {
    const std::string file = QueryFileName(n);
    if (!FileExists(file)) break;
    TMemo* memo = AddTab(QString());
    memo->LoadFromFile(file);
    RefreshCaption(n);
  }
  Edit1->setText(ToQString(folder + "data/testdb/"));
  Button5->setEnabled(false);
}

void TForm1::Button1Click() {
  Browse();
}

void TForm1::Button2Click() {
  RunActiveTab();
}

void TForm1::Button3Click() {
  AddTab("Empty");
}

void TForm1::Button4Click() {
  SaveTabs();
}

void TForm1::Button5Click() {
  UndoLastChange();
}

void TForm1::Browse() {
  TFolderBrowser picker(this);
  picker.SetFolder(FromQString(Edit1->text()));
  if (picker.Execute()) Edit1->setText(ToQString(picker.Folder() + "/"));
}

void TForm1::UndoLastChange() {
  const std::string table = Quorvane1->UndoTable();
  const std::string refused = Quorvane1->Undo();
  Button5->setEnabled(Quorvane1->UpdateUndo());
  RefreshSchema();
  // Undo refuses while another program holds the folder, or once the table
  // or its backup is no longer what this window's change left.
  ShowStatus(UndoStatus(refused.empty() ? table : "", Button5->isEnabled()));
  const std::string warning = refused.empty() ? Quorvane1->UndoWarning() : refused;
  if (!warning.empty()) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    ToQString(warning), QMessageBox::Ok, this);
    box.setObjectName("UndoRefusedBox");
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

void TForm1::ShowStatus(const QString& text, const QString& tip) {
  StatusLine->setText(text);
  StatusLine->setToolTip(PlainToolTip(tip));
}

void TForm1::Guarded(void (TForm1::*handler)()) {
  RunHandler([this, handler] { (this->*handler)(); });
}

}  // namespace qv::app
