// Completion in a query memo: the list opens after two letters of a word
// and on Ctrl+Space, offers the fields of the statement's table before
// tables and keywords, and puts the chosen word in place of what was typed;
// comments and quoted values get none.
#include <QAbstractItemView>
#include <QCompleter>

#include "app/workbench/memo_completer.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::app::MemoCompleter;
using qv::testing::Latin1;
using qv::testing::PeopleTable;
using qv::testing::PeopleWindow;

namespace {

struct Bench : PeopleWindow {
  Bench() : PeopleWindow(PeopleTable(), "") {
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    Memo()->setFocus();
  }
  QCompleter* Completer() const {
    return Memo()->findChild<MemoCompleter*>()->Completer();
  }
  bool ListShown() const { return Completer()->popup()->isVisible(); }
  // The words the list offers, in order.
  QStringList Offered() const {
    QStringList words;
    const QAbstractItemModel* model = Completer()->completionModel();
    for (int i = 0; i < model->rowCount(); ++i)
      words << model->index(i, 0).data().toString();
    return words;
  }
  // Types `keys` one by one where the keyboard sends them: to the list
  // while it shows (it hands them on to the memo), else to the memo.
  void Type(const QString& keys) {
    for (const QChar c : keys) {
      QWidget* target = ListShown() ? static_cast<QWidget*>(Completer()->popup())
                                    : static_cast<QWidget*>(Memo());
      QTest::keyClicks(target, QString(c));
      QCoreApplication::processEvents();
    }
  }
};

}  // namespace

class MemoCompletionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void OpensAfterTwoLettersAndPutsTheWordIn() {
    Bench bench;
    bench.Type("SELECT * FROM people WHERE n");
    QVERIFY(!bench.ListShown());
    bench.Type("a");
    QTRY_VERIFY(bench.ListShown());
    QCOMPARE(bench.Offered(), QStringList{"name"});
    QTest::keyClick(bench.Completer()->popup(), Qt::Key_Return);
    QTRY_VERIFY(!bench.ListShown());
    QCOMPARE(Latin1(bench.Memo()->Text()), QString("SELECT * FROM people WHERE name"));
    // A word in the other letter case is put in as the list spells it.
    bench.Type(" = 'x' or");
    QTRY_VERIFY(bench.ListShown());
    QCOMPARE(bench.Offered(), QStringList{"ORDER"});
    QTest::keyClick(bench.Completer()->popup(), Qt::Key_Tab);
    QTRY_VERIFY(!bench.ListShown());
    QCOMPARE(Latin1(bench.Memo()->Text()),
             QString("SELECT * FROM people WHERE name = 'x' ORDER"));
    // Escape closes the list and leaves the text as typed.
    bench.Type(" BY ag");
    QTRY_VERIFY(bench.ListShown());
    QTest::keyClick(bench.Completer()->popup(), Qt::Key_Escape);
    QTRY_VERIFY(!bench.ListShown());
    QVERIFY(Latin1(bench.Memo()->Text()).endsWith("ORDER BY ag"));
    QVERIFY(!bench.form->Quorvane1->Active());
  }

  void CtrlSpaceOpensForAnyWord() {
    Bench bench;
    bench.Type("UPDATE people SET ");
    QVERIFY(!bench.ListShown());
    QTest::keyClick(bench.Memo(), Qt::Key_Space, Qt::ControlModifier);
    QTRY_VERIFY(bench.ListShown());
    const QStringList offered = bench.Offered();
    QCOMPARE(offered.mid(0, 4), (QStringList{"id", "name", "age", "people"}));
    QCOMPARE(offered.value(4), QString("ADD"));
    // The space was not typed.
    QCOMPARE(Latin1(bench.Memo()->Text()), QString("UPDATE people SET "));
  }

  void NoListInCommentsAndQuotes() {
    Bench bench;
    for (const QString& script : {QString("SELECT * FROM people # na"),
                                  QString("SELECT * FROM people WHERE name = 'na")}) {
      bench.Memo()->SetText("");
      bench.Type(script);
      QCoreApplication::processEvents();
      QVERIFY2(!bench.ListShown(), qPrintable(script));
      QTest::keyClick(bench.Memo(), Qt::Key_Space, Qt::ControlModifier);
      QCoreApplication::processEvents();
      QVERIFY2(!bench.ListShown(), qPrintable(script));
    }
  }
};

QTEST_MAIN(MemoCompletionTest)
#include "memo_completion_test.moc"
