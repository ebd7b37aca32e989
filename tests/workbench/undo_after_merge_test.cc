// The window's Undo after a merge of version control has rewritten the
// table behind it: refused, with the box that says why, both files kept.
#include <QPushButton>

#include "engine/table_merge.h"
#include "platform/qt/error_box.h"
#include "workbench/workbench_fixture.h"

using qv::testing::BoxCloser;
using qv::testing::PeopleTable;

class UndoAfterMergeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void UndoAfterAMergeSaysSoAndKeepsBothFiles() {
    qv::testing::PeopleWindow bench(PeopleTable(), "SELECT * FROM people\r\n");
    BoxCloser closer;
    bench.Run("UPDATE people SET age=5 WHERE name = 'bob'");
    QVERIFY(bench.form->Button5->isEnabled());
    // The other side renamed Ann; the merge writes into this folder's table.
    std::string theirs = PeopleTable();
    theirs.replace(theirs.find("Ann"), 3, "Zoe");
    bench.exe.Write("base.xml", PeopleTable());
    bench.exe.Write("theirs.xml", theirs);
    const std::string table = bench.exe.Path() + "data/testdb/people.xml";
    QVERIFY(qv::MergeTables(bench.exe.Path() + "base.xml", table,
                            bench.exe.Path() + "theirs.xml", table)
                .Clean());
    const std::string merged = bench.exe.Read("data/testdb/people.xml");
    const std::string backup = bench.exe.Read("data/testdb/people.xml.bak");
    bench.form->Button5->click();
    QCOMPARE(closer.boxes.size(), size_t(1));
    QCOMPARE(closer.boxes[0].name, QString("UndoRefusedBox"));
    QVERIFY(closer.boxes[0].text.contains("people.xml"));
    QVERIFY(!bench.form->Button5->isEnabled());
    QCOMPARE(bench.exe.Read("data/testdb/people.xml"), merged);
    QCOMPARE(bench.exe.Read("data/testdb/people.xml.bak"), backup);
  }
};

QTEST_MAIN(UndoAfterMergeTest)
#include "undo_after_merge_test.moc"
