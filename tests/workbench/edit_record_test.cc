// "Edit record…": which rows of a result it offers to edit, the form of
// the record's fields, the UPDATEs OK runs through the steps of Run (grid,
// log, status line, Undo), and the values it refuses before anything runs.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <functional>

#include "app/workbench/record_form.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::RecordForm;
using qv::testing::BoxCloser;
using qv::testing::Latin1;
using qv::testing::PeopleTable;
using qv::testing::PeopleWindow;

namespace {

// Plays the user's part in the form once it opens: `fill` sets its lines,
// then OK is pressed (and, should the form stay open, Cancel).
class FormPlayer {
 public:
  explicit FormPlayer(std::function<void(RecordForm&)> fill) : fill_(std::move(fill)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* form = qobject_cast<RecordForm*>(QApplication::activeModalWidget());
      if (!form) return;
      if (form != seen_) {
        seen_ = form;
        for (int i = 0;; ++i) {
          auto* line = form->findChild<QLineEdit*>("Field" + QString::number(i));
          if (!line) break;
          shown << line->text();
          read_only << line->isReadOnly();
        }
        fill_(*form);
        form->accept();
      } else {
        form->reject();
      }
    });
    timer_.start(5);
  }
  QStringList shown;
  QList<bool> read_only;

 private:
  std::function<void(RecordForm&)> fill_;
  QTimer timer_;
  QPointer<RecordForm> seen_;
};

QAction* EditEntry(QMenu& menu) {
  for (QAction* action : menu.actions())
    if (action->text() == QString("Edit record\u2026")) return action;
  return nullptr;
}

}  // namespace

class EditRecordTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void OkRunsOneUpdatePerChangedFieldAndShowsTheRecordAgain() {
    BoxCloser closer;
    PeopleWindow bench(PeopleTable(), "SELECT name, id FROM people ORDER BY name\r\n");
    qv::app::TForm1& form = *bench.form;
    form.Button2->click();
    // Rows sorted in the grid still find their record: bob, Cy, Ann.
    form.DBGrid1->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(bench.Cell(0, 0), QString("bob"));
    QVERIFY(form.CanEditRecord(0));
    FormPlayer player([](RecordForm& record) {
      record.Value(1)->setText("Bobby");
      record.Value(2)->setText("18");
    });
    form.EditRecord(0);
    QCOMPARE(player.shown, (QStringList{"1", "bob", "17"}));
    QCOMPARE(player.read_only, (QList<bool>{true, false, false}));
    const std::string changed = qv::testing::TableText(
        R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
        {{"0", "Ann", "42"}, {"1", "Bobby", "18"}, {"2", "Cy", "30"}});
    QCOMPARE(Latin1(bench.exe.Read("data/testdb/people.xml")), Latin1(changed));
    // The SELECT ran again; the log, the status line and Undo followed.
    QCOMPARE(form.DBGrid1->model()->rowCount(), 3);
    QCOMPARE(Latin1(form.Quorvane1->Sql),
             QString("UPDATE people SET name = 'Bobby' WHERE id = 1;\r\n"
                     "UPDATE people SET age = '18' WHERE id = 1;\r\n"
                     "SELECT name, id FROM people ORDER BY name"));
    QVERIFY(form.StatusLine->text().contains("people.xml"));
    QVERIFY(form.Button5->isEnabled());
    QCOMPARE(form.Memo1->Text(), form.Quorvane1->LogText());
    QVERIFY(closer.boxes.empty());
    // The tab was not run: its text and caption stay.
    QCOMPARE(bench.Memo()->Text(),
             std::string("SELECT name, id FROM people ORDER BY name\r\n"));
    // Undo puts back the table before the last UPDATE.
    form.Button5->click();
    QVERIFY(Latin1(bench.exe.Read("data/testdb/people.xml")).contains("Bobby"));
    QVERIFY(Latin1(bench.exe.Read("data/testdb/people.xml")).contains(">17<"));
  }

  void RefusesWhatTheDialectCannotCarryBeforeAnythingRuns() {
    BoxCloser closer;
    PeopleWindow bench(PeopleTable(), "SELECT * FROM people\r\n");
    qv::app::TForm1& form = *bench.form;
    form.Button2->click();
    const std::string sql = form.Quorvane1->Sql;
    struct Case {
      int field;
      QString value;
      QString says;
    } cases[] = {
        {1, "say \"hi\"", "a double quote"},
        {1, "no #1", "starts a comment"},
        {1, "Zo\u20AC", "U+20AC"},
        {2, "old", "\"old\" is not a whole number, and age is an integer field"},
    };
    for (const Case& c : cases) {
      closer.boxes.clear();
      FormPlayer player(
          [&c](RecordForm& record) { record.Value(c.field)->setText(c.value); });
      form.EditRecord(2);
      QCOMPARE(int(closer.boxes.size()), 1);
      QCOMPARE(closer.boxes[0].name, QString("EditRefusedBox"));
      QVERIFY2(closer.boxes[0].text.contains(c.says), qPrintable(closer.boxes[0].text));
      QCOMPARE(Latin1(bench.exe.Read("data/testdb/people.xml")), Latin1(PeopleTable()));
      QCOMPARE(form.Quorvane1->Sql, sql);
    }
    // OK on an unchanged form runs nothing.
    FormPlayer unchanged([](RecordForm&) {});
    form.EditRecord(0);
    QCOMPARE(form.Quorvane1->Sql, sql);
    QVERIFY(form.StatusLine->text().startsWith("Nothing was changed"));
  }

  void OnlyRowsOfASelectWithTheIdCanBeEdited() {
    BoxCloser closer;
    PeopleWindow bench(PeopleTable(), "");
    qv::app::TForm1& form = *bench.form;
    QVERIFY(!form.CanEditRecord(0));
    struct Case {
      const char* script;
      bool editable;
    } cases[] = {
        {"SELECT * FROM people", true},
        {"SELECT name, age FROM people", false},
        {"SELECT nme FROM people", false},
        {"INSERT INTO people (name) VALUES ('x')", false},
    };
    for (const Case& c : cases) {
      bench.Run(c.script);
      QCOMPARE(form.CanEditRecord(0), c.editable);
      form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(0, 0));
      auto menu = form.GridMenu();
      QAction* entry = EditEntry(*menu);
      QVERIFY(entry);
      QCOMPARE(entry->isEnabled(), c.editable);
    }
    // Not the rows of a full-SQL read, which may come from any table; the
    // same SELECT run by Run again can.
    bench.Memo()->SetText("SELECT name, id FROM people");
    form.RunFullSql();
    QCOMPARE(form.DBGrid1->model()->rowCount(), 4);  // the INSERT above added one
    QVERIFY(!form.CanEditRecord(0));
    form.Button2->click();
    QVERIFY(form.CanEditRecord(0));
    // Not once the folder box names another folder than the result's.
    bench.Run("SELECT * FROM people");
    form.Edit1->setText(form.Edit1->text() + "other/");
    QVERIFY(!form.CanEditRecord(0));
  }

  void ARecordGoneSinceTheRunIsNamed() {
    BoxCloser closer;
    PeopleWindow bench(PeopleTable(), "");
    bench.Run("SELECT * FROM people");
    bench.exe.Write(
        "data/testdb/people.xml",
        qv::testing::TableText(
            R"(<table fields="id,name,age" types="autoinc,string,integer">)", {}));
    bench.form->EditRecord(0);
    QCOMPARE(int(closer.boxes.size()), 1);
    QCOMPARE(closer.boxes[0].text, QString("no record of people has the id 0."));
  }
};

QTEST_MAIN(EditRecordTest)
#include "edit_record_test.moc"
