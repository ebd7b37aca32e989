// The window's parts, area by area: each part's name, rectangle, anchors,
// texts and settings, and the splitters and layouts that keep them in
// place when the window is resized.
#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "app/workbench/form1.h"
#include "app/workbench/page_control.h"
#include "app/workbench/panel.h"
#include "app/workbench/status_label.h"

namespace qv::app {
namespace {

QPushButton* MakeButton(const QString& name, const QString& caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  // Enter on a focused button presses that button, as on any form.
  button->setAutoDefault(true);
  return button;
}

}  // namespace

void TForm1::SetUpWindow() {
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
}

void TForm1::BuildFolderRow() {
  Panel1 = new TPanel(this, "Panel1", QSize(525, 33));
  Panel1->setFixedHeight(33);
  Edit1 = new QLineEdit("Please browse the path of database");
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("Database path");
  Panel1->Place(Edit1, QRect(80, 7, 437, 21), akLeft | akTop | akRight);
  Button1 = MakeButton("Button1", "Browse");
  Panel1->Place(Button1, QRect(8, 8, 62, 20));
  OnClick(Button1, &TForm1::Button1Click);
}

void TForm1::BuildQueryArea() {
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
  OnClick(Button2, &TForm1::Button2Click);
  OnClick(Button3, &TForm1::Button3Click);
  OnClick(Button4, &TForm1::Button4Click);
  OnClick(Button5, &TForm1::Button5Click);
}

void TForm1::BuildResultArea() {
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

  // The grid: Ctrl+C copies its selection, its menu copies and exports.
  auto* copy = new QAction("Copy", DBGrid1);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopySelection(false); });
  DBGrid1->addAction(copy);
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The row clicked becomes the current one; the selection stays.
    const QModelIndex index = DBGrid1->indexAt(at);
    if (index.isValid() && DBGrid1->selectionModel())
      DBGrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    GridMenu()->exec(DBGrid1->viewport()->mapToGlobal(at));
  });
}

void TForm1::StackAreas() {
  auto* form_layout = new QVBoxLayout;
  AddSchemaPane(form_layout);
  form_layout->setContentsMargins(0, 0, 0, 0);
  form_layout->setSpacing(0);
  form_layout->addWidget(Panel1);
  form_layout->addWidget(Splitter1, 1);

  StatusLine = new StatusLabel;
  StatusLine->setObjectName("StatusLine");
  StatusLine->setFixedHeight(kStatusLineHeight);
  // A long status is cut with "…" short of the cursor's place at the
  // right: its text never makes the window wider.
  StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  StatusLine->setContentsMargins(4, 0, 4, 0);
  StatusLine->setTextFormat(Qt::PlainText);
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form_layout->addWidget(StatusLine, 0);
}

void TForm1::OnClick(QPushButton* button, void (TForm1::*handler)()) {
  connect(button, &QPushButton::clicked, this, [this, handler] { Guarded(handler); });
}

}  // namespace qv::app
