// Closing the window never loses typed SQL: with a tab that differs from
// its query file (or has none) the window asks Save tabs / Discard /
// Cancel, and each answer does what it says; Ctrl+S presses Save tabs.
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "platform/fault_injection.h"
#include "platform/qt/error_box.h"
#include "support/modal_closer.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::ExeFolder;
using qv::testing::WhenModal;

namespace {

// Presses the button captioned `answer` (its mnemonic aside) in the next
// message box, and remembers the box's name.
void Answer(const QString& answer, QString* name = nullptr) {
  WhenModal([answer, name](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY(box);
    if (name) *name = box->objectName();
    for (QAbstractButton* button : box->buttons()) {
      if (QString(button->text()).remove('&') == answer) {
        button->click();
        return;
      }
    }
    QFAIL(qPrintable("no button " + answer));
  });
}

}  // namespace

class ClosePromptTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void UnchangedTabsCloseWithoutAsking() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\n");        // LF lines load as CR LF ones
    exe.Write("sql/query1.sql", "SELECT 1\rFROM t");  // a lone CR, no last line end
    TForm1 form;
    form.show();
    QVERIFY(!form.HasUnsavedTabs());
    QVERIFY(form.close());
  }

  void EachAnswerDoesWhatItSays_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<std::string>("file");
    QTest::newRow("save") << "Save tabs" << true << std::string("SELECT 1\r\n");
    QTest::newRow("discard") << "Discard" << true << std::string("SELECT 0\r\n");
    QTest::newRow("cancel") << "Cancel" << false << std::string("SELECT 0\r\n");
  }
  void EachAnswerDoesWhatItSays() {
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(std::string, file);
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    TForm1 form;
    form.show();
    form.TabMemo(0)->SetText("SELECT 1");
    QVERIFY(form.HasUnsavedTabs());
    QString name;
    Answer(answer, &name);
    QCOMPARE(form.close(), closed);
    QCOMPARE(name, QString("CloseBox"));
    QCOMPARE(form.isVisible(), !closed);
    QCOMPARE(exe.Read("sql/query0.sql"), file);
  }

  void ANewTabCountsAsUnsaved() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    TForm1 form;
    form.Button3->click();
    QVERIFY(form.HasUnsavedTabs());
    Answer("Save tabs");
    QVERIFY(form.close());
    QCOMPARE(exe.Read("sql/query1.sql"), std::string());
    QVERIFY(exe.Exists("sql/query1.sql"));
  }

  void AFailedSaveKeepsTheWindowOpen() {
    ExeFolder exe;  // no sql folder: Save tabs fails
    TForm1 form;
    form.show();
    form.Button3->click();
    Answer("Save tabs");
    // The save's error box follows the prompt.
    QString error_box;
    QTimer::singleShot(50, [&] { Answer("OK", &error_box); });
    QVERIFY(!form.close());
    QTRY_COMPARE(error_box, QString("ErrorBox"));
    QVERIFY(form.isVisible());
  }

  void CtrlSPressesSaveTabs() {
    ExeFolder exe;
    exe.Write("sql/query0.sql", "SELECT 0\r\n");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.TabMemo(0)->SetText("SELECT 2");
    form.TabMemo(0)->setFocus();
    QTest::keyClick(form.TabMemo(0), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(exe.Read("sql/query0.sql"), std::string("SELECT 2\r\n"));
    QVERIFY(!form.HasUnsavedTabs());
  }
};

QTEST_MAIN(ClosePromptTest)
#include "close_prompt_test.moc"
