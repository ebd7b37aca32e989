// The window's parts: names, classes, texts and hints, sizes and positions,
// what stretches when the window or a splitter moves, the tab order and
// the default button.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include "app/workbench/panel.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::testing::ExeFolder;

// Builds a fresh form in each test and compares its live widgets with literal names, pixels and
// focus steps. The ExeFolder is declared before the form, so it exists while the form starts up
// and outlives it. Geometry and focus are read after the form is shown and the wait has passed,
// because layouts and keyboard focus settle through window events. The pixel figures hang
// together: the resize test starts from the sizes that the position test pins down.
class FormLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // One row per widget, and the test runs afresh for each. An empty class skips the class check,
  // while an empty hint demands an empty tool tip. The text column is compared for push buttons
  // and TMemo widgets; Edit1 is held against the default folder instead.
  void PartsCarryTheirNamesTextsAndHints_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Edit1") << "Edit1"
                           << "QLineEdit"
                           << "Please browse the path of database"
                           << "Database path";
    QTest::newRow("Button1") << "Button1"
                             << "QPushButton"
                             << "Browse"
                             << "";
    QTest::newRow("Button2") << "Button2"
                             << "QPushButton"
                             << "Run"
                             << "";
    QTest::newRow("Button3") << "Button3"
                             << "QPushButton"
                             << "New tab"
                             << "";
    QTest::newRow("Button4") << "Button4"
                             << "QPushButton"
                             << "Save tabs"
                             << "";
    QTest::newRow("Button5") << "Button5"
                             << "QPushButton"
                             << "Undo"
                             << "";
    QTest::newRow("PageControl1") << "PageControl1"
                                  << "QTabWidget"
                                  << ""
                                  << "Sql queries";
    QTest::newRow("DBGrid1") << "DBGrid1"
                             << "qv::TDBGrid"
                             << ""
                             << "Result dataset";
    QTest::newRow("Memo1") << "Memo1"
                           << "qv::TMemo"
                           << "Log file contains"
                           << "Logfile contains";
    QTest::newRow("Splitter1") << "Splitter1"
                               << "QSplitter"
                               << ""
                               << "";
    QTest::newRow("Splitter2") << "Splitter2"
                               << "QSplitter"
                               << ""
                               << "";
    QTest::newRow("Panel1") << "Panel1"
                            << ""
                            << ""
                            << "";
    QTest::newRow("Panel2") << "Panel2"
                            << ""
                            << ""
                            << "";
    QTest::newRow("Panel3") << "Panel3"
                            << ""
                            << ""
                            << "";
  }
  void PartsCarryTheirNamesTextsAndHints() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    ExeFolder exe;  // no sql folder: Edit1 keeps its text only until FormCreate
    TForm1 form;
    auto* part = form.findChild<QWidget*>(name);
    QVERIFY2(part, qPrintable(name));
    // inherits() takes the full meta-object name, so qv:: is needed for the project's own widgets,
    // and a subclass passes too.
    if (!className.isEmpty()) QVERIFY(part->inherits(qPrintable(className)));
    QCOMPARE(part->toolTip(), hint);
    if (auto* button = qobject_cast<QPushButton*>(part)) QCOMPARE(button->text(), text);
    if (auto* memo = qobject_cast<qv::TMemo*>(part)) {
      QCOMPARE(qv::testing::Latin1(memo->Text()), text);
    }
    if (qobject_cast<QLineEdit*>(part)) {
      // FormCreate has put the default folder in the box.
      QCOMPARE(form.Edit1->text(), qv::testing::Latin1(exe.Db()));
    }
  }

  void PartsSitWhereTheDescriptionPutsThem() {
    ExeFolder exe;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.objectName(), QString("Form1"));
    QCOMPARE(form.windowTitle(), QString("Form1"));
    // The described client area, then the status line below it.
    QCOMPARE(form.size(), QSize(525, 424 + TForm1::kStatusLineHeight));
    QCOMPARE(form.StatusLine->geometry(), QRect(0, 424, 525, TForm1::kStatusLineHeight));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 525, 33));
    // 80 + 437 = 517 leaves a margin of 8 in the 525 wide panel; the resize test expects the same
    // margin at 725 (80 + 637 = 717).
    QCOMPARE(form.Edit1->geometry(), QRect(80, 7, 437, 21));
    QCOMPARE(form.Button1->geometry(), QRect(8, 8, 62, 20));
    QCOMPARE(form.Panel2->height(), 152);
    QCOMPARE(form.PageControl1->size(), QSize(441, 152));
    QCOMPARE(form.Panel3->width(), 84);
    QCOMPARE(form.Button3->geometry(), QRect(11, 1, 62, 20));
    QCOMPARE(form.Button4->geometry(), QRect(11, 25, 62, 20));
    QCOMPARE(form.Button5->geometry(), QRect(11, 107, 62, 20));
    QCOMPARE(form.Button2->geometry(), QRect(11, 130, 62, 20));
    QCOMPARE(form.Splitter1->handleWidth(), 3);
    QCOMPARE(form.Splitter2->handleWidth(), 3);
    QCOMPARE(form.DBGrid1->height(), 165);
    QCOMPARE(form.Memo1->height(), 68);
    // Top to bottom: Panel1, Panel2, the grid, the log pane.
    const int grid_top = form.DBGrid1->mapTo(&form, QPoint(0, 0)).y();
    const int memo_top = form.Memo1->mapTo(&form, QPoint(0, 0)).y();
    QCOMPARE(grid_top, 33 + 152 + 3);
    // Worked through: the grid starts at 188, the log pane at 188 + 165 + 3 = 356, and 356 + 68 =
    // 424 is where the status line starts, so no gap is left.
    QCOMPARE(memo_top, grid_top + 165 + 3);
    QCOMPARE(memo_top + 68, form.StatusLine->y());
  }

  void ResizingStretchesTheBoxAndTheGrid() {
    ExeFolder exe;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // 200 wider and 100 higher than at the start: the box takes all the extra width (437 to 637)
    // and the grid all the extra height (165 to 265).
    form.resize(725, 524 + TForm1::kStatusLineHeight);
    QTRY_COMPARE(form.DBGrid1->height(), 265);
    QCOMPARE(form.Edit1->geometry(), QRect(80, 7, 637, 21));
    QCOMPARE(form.Button1->geometry(), QRect(8, 8, 62, 20));
    QCOMPARE(form.Panel2->height(), 152);
    QCOMPARE(form.Memo1->height(), 68);
    QCOMPARE(form.Panel3->width(), 84);
    QCOMPARE(form.Panel3->mapTo(&form, QPoint(0, 0)).x(), 725 - 84);
    // Splitter1 changes Panel2's height; Undo and Run keep to its bottom.
    form.Splitter1->setSizes({252, form.Splitter1->height() - 252 - 3});
    QTRY_COMPARE(form.Panel2->height(), 252);
    QCOMPARE(form.Button5->geometry(), QRect(11, 207, 62, 20));
    QCOMPARE(form.Button2->geometry(), QRect(11, 230, 62, 20));
    QCOMPARE(form.Button3->geometry(), QRect(11, 1, 62, 20));
    QCOMPARE(form.Memo1->height(), 68);
    // Splitter2 changes Memo1's height.
    const QList<int> sizes = form.Splitter2->sizes();
    // What the upper pane gives up the log pane gains, so the sum stays the same and Memo1 goes
    // from 68 to 108.
    form.Splitter2->setSizes({sizes[0] - 40, sizes[1] + 40});
    QTRY_COMPARE(form.Memo1->height(), 108);
    QCOMPARE(form.Splitter2->orientation(), Qt::Vertical);
  }

  void TabOrderAndDefaultButton() {
    ExeFolder exe;
    // Both files are written before the form exists and before New tab is clicked; the second tab
    // is expected to hold query1.sql's text at the end of the test.
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    TForm1 form;
    form.Button3->click();
    form.PageControl1->setCurrentIndex(1);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Undo is skipped while disabled.
    const QList<QWidget*> order = {form.Edit1,   form.Button1,      form.DBGrid1,
                                   form.Button2, form.Button3,      form.Button4,
                                   form.Button5, form.PageControl1, form.TabMemo(1),
                                   form.Memo1,   form.Edit1};
    // Finds the listed part that holds the focus, which may be on a child inside it. The search
    // runs backwards because the query memo lies inside PageControl1: forwards, the tab widget
    // would match first and hide the memo. It starts at size() - 2 to pass over the closing Edit1,
    // which is there to check that the order wraps round.
    auto part_with_focus = [&]() -> QWidget* {
      QWidget* focus = QApplication::focusWidget();
      for (qsizetype i = order.size() - 2; i >= 0; --i) {
        if (order[i] == focus || order[i]->isAncestorOf(focus)) return order[i];
      }
      return focus;
    };
    for (bool undo_enabled : {true, false}) {
      form.Button5->setEnabled(undo_enabled);
      form.Edit1->setFocus();
      QTRY_COMPARE(part_with_focus(), form.Edit1);
      for (qsizetype i = 1; i < order.size(); ++i) {
        // No key is pressed for the disabled button, so a single Tab must lead from Button4 to
        // PageControl1.
        if (order[i] == form.Button5 && !undo_enabled) continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(part_with_focus(), order[i]);
      }
      // The loop ends back on Edit1, so one step backwards must wrap to the last part.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(part_with_focus(), form.Memo1);
    }
    // Tab in a query memo moved on instead of typing a tab.
    QCOMPARE(form.TabMemo(1)->Text(), std::string("SELECT 1\r\n"));
    QVERIFY(form.Button2->isDefault());
  }
};

QTEST_MAIN(FormLayoutTest)
#include "form_layout_test.moc"
