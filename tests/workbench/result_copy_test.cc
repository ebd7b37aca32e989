// Taking results away: range selection copied as tab-separated text (with
// titles for whole rows or on request), the result exported as CSV by the
// runner's rules, and a column title click sorting the rows shown while
// the dataset keeps its order and its cursor.
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "platform/qt/error_box.h"
#include "support/modal_closer.h"
#include "workbench/workbench_fixture.h"

using qv::testing::TableText;

namespace {

// Values that need quoting in either format, a Latin-1 letter, and numbers
// that sort differently as text.
std::string Table() {
  return TableText(
      R"(<table fields="id,name,age" types="autoinc,string,string" lastid="3">)",
      {{"0", "Ann", "42"},
       {"1", "bob, \"the\" 2nd", "9"},
       {"2", "Cy\tTab", "100"},
       {"3",
        "D\xE9"
        "e",
        "-1.5"}});
}

struct Window : qv::testing::PeopleWindow {
  Window() : PeopleWindow(Table(), "SELECT name, age FROM people\r\n") {
    form->Button2->click();
  }
  QAbstractItemModel* Model() const { return form->DBGrid1->model(); }
  QStringList Column(int column) const {
    QStringList values;
    for (int row = 0; row < Model()->rowCount(); ++row) values << Cell(row, column);
    return values;
  }
  void Select(int top, int left, int bottom, int right) {
    form->DBGrid1->selectionModel()->select(
        QItemSelection(Model()->index(top, left), Model()->index(bottom, right)),
        QItemSelectionModel::ClearAndSelect);
  }
  QAction* MenuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
};

}  // namespace

class ResultCopyTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void CopiesTheSelectionAsTabSeparatedText() {
    Window window;
    QClipboard* clipboard = QApplication::clipboard();
    // A range of cells: no titles; a value with a tab or a quote is quoted.
    window.Select(1, 0, 2, 0);
    window.form->CopySelection(false);
    QCOMPARE(clipboard->text(), QString("\"bob, \"\"the\"\" 2nd\"\n\"Cy\tTab\"\n"));
    // Whole rows bring their titles.
    window.form->DBGrid1->selectionModel()->clearSelection();
    window.form->DBGrid1->selectRow(0);
    window.form->CopySelection(false);
    QCOMPARE(clipboard->text(), QString("name\tage\nAnn\t42\n"));
    // Copy with titles, and cells of two rows not in one rectangle.
    window.Select(0, 1, 0, 1);
    window.form->DBGrid1->selectionModel()->select(window.Model()->index(3, 0),
                                                   QItemSelectionModel::Select);
    window.form->CopySelection(true);
    QCOMPARE(clipboard->text(), QString("name\tage\n\t42\nD\u00E9e\t\n"));
    // A column title clicked with Ctrl selects the column, without sorting.
    window.form->DBGrid1->selectionModel()->clearSelection();
    QHeaderView* header = window.form->DBGrid1->horizontalHeader();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, Qt::ControlModifier,
        QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), -1);
    window.form->CopySelection(false);
    QCOMPARE(clipboard->text(), QString("42\n9\n100\n-1.5\n"));
    // Ctrl+C in the grid.
    window.form->show();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.Select(2, 1, 3, 1);
    window.form->DBGrid1->setFocus();
    QTest::keyClick(window.form->DBGrid1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("100\n-1.5\n"));
  }

  void ExportWritesTheRunnersCsv() {
    Window window;
    const std::string path = window.exe.Path() + "result.csv";
    // The menu's item asks for the file.
    std::unique_ptr<QMenu> menu = window.form->GridMenu();
    QAction* export_action = window.MenuAction(*menu, "Export result as CSV\u2026");
    QVERIFY(export_action && export_action->isEnabled());
    qv::testing::WhenModal([&path](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog);
      QCOMPARE(dialog->objectName(), QString("ExportDialog"));
      // The name is typed, as a user does: selecting a file in another
      // folder makes the dialog load that folder in the background, which
      // on a loaded machine can come back and change the name after it.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      name->setText(QString::fromStdString(path));
      static_cast<QDialog*>(dialog)->accept();
    });
    export_action->trigger();
    QCOMPARE(
        window.exe.Read("result.csv"),
        std::string("name,age\nAnn,42\n\"bob, \"\"the\"\" 2nd\",9\nCy\tTab,100\nD\xC3\xA9"
                    "e,-1.5\n"));
    QCOMPARE(window.form->StatusLine->text(),
             QString("Exported 4 records to ") + QString::fromStdString(path));
  }

  // The export never writes onto a table: the error box says why, and
  // the table is as it was.
  void ExportOntoATableIsRefused() {
    Window window;
    const std::string table = window.exe.Read("data/testdb/people.xml");
    const std::string target = window.exe.Db() + "people.xml";
    qv::testing::BoxCloser boxes;
    qv::RunHandler([&] { window.form->ExportResult(target); });
    QTRY_COMPARE(boxes.boxes.size(), size_t(1));
    QVERIFY2(boxes.boxes[0].text.contains("it is the table file people.xml of"),
             qPrintable(boxes.boxes[0].text));
    QCOMPARE(window.exe.Read("data/testdb/people.xml"), table);
  }

  void TitleClicksSortTheShownRowsOnly() {
    Window window;
    QHeaderView* header = window.form->DBGrid1->horizontalHeader();
    qv::TQuorvane& dataset = *window.form->Quorvane1;
    dataset.SetRecNo(2);
    const QStringList dataset_order = {"Ann", "bob, \"the\" 2nd", "Cy\tTab", "D\u00E9e"};
    // Numbers by value, ascending, then the other way.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(window.Column(1), QStringList({"-1.5", "9", "42", "100"}));
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(window.Column(1), QStringList({"100", "42", "9", "-1.5"}));
    // Text byte by byte.
    window.Model()->sort(0, Qt::AscendingOrder);
    QCOMPARE(window.Column(0),
             QStringList({"Ann", "Cy\tTab", "D\u00E9e", "bob, \"the\" 2nd"}));
    // The dataset's order and cursor are as they were; the row indicator
    // follows the current record to where it is shown.
    QCOMPARE(dataset.RecNo(), 2);
    QCOMPARE(dataset.Fields(0).AsString(), std::string("bob, \"the\" 2nd"));
    QCOMPARE(window.Model()->headerData(3, Qt::Vertical).toString(), QString("\u25B6"));
    // Choosing a shown row moves the cursor to its record; export and copy
    // take the rows as shown.
    window.form->DBGrid1->setCurrentIndex(window.Model()->index(1, 0));
    QCOMPARE(dataset.Fields(0).AsString(), std::string("Cy\tTab"));
    window.form->ExportResult(window.exe.Path() + "sorted.csv");
    QCOMPARE(window.exe.Read("sorted.csv"),
             std::string("name,age\nAnn,42\nCy\tTab,100\nD\xC3\xA9"
                         "e,-1.5\n\"bob, \"\"the\"\" 2nd\",9\n"));
    // A new run shows the dataset's order again.
    window.form->Button2->click();
    QCOMPARE(window.Column(0), dataset_order);
    QCOMPARE(header->sortIndicatorSection(), -1);
  }
};

QTEST_MAIN(ResultCopyTest)
#include "result_copy_test.moc"
