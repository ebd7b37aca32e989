// Browse: the folder picker with the scripted dialog, chosen and cancelled.
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/error_box.h"
#include "support/scripted_shell.h"
#include "workbench/workbench_fixture.h"

using qv::app::TForm1;
using qv::shell::TScriptedShell;
using qv::testing::ExeFolder;
using qv::testing::Latin1;

class BrowseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void ChoosingAFolderPutsItIntoTheBoxWithASlash() {
    ExeFolder exe;
    TForm1 form;
    TScriptedShell shell;
    qv::shell::TScopedShell installed(shell);
    shell.Select("/srv/one");
    shell.Choose("/srv/db");
    form.Button1->click();
    QCOMPARE(shell.DialogCount, 1);
    QCOMPARE(form.Edit1->text(), QString("/srv/db/"));
    // The dialog opened on the box's folder, with the picker's defaults.
    QCOMPARE(shell.LastInfo.Title, std::string("Select folder"));
    QCOMPARE(shell.LastInfo.Flags, uint32_t(0));
    QCOMPARE(shell.LastInfo.Owner, static_cast<qv::shell::TWindowHandle>(&form));
    QVERIFY(!shell.Sent.empty());
    QCOMPARE(shell.Sent[0].Message, qv::shell::BFFM_SETSELECTIONA);
    QCOMPARE(shell.Sent[0].LParam, qv::shell::TMessageParam(exe.Db()));
    // No change handler: a change of selection sends nothing.
    QCOMPARE(shell.Sent.size(), size_t(1));
  }

  void CancellingLeavesTheBoxAsItWas() {
    ExeFolder exe;
    TForm1 form;
    TScriptedShell shell;
    qv::shell::TScopedShell installed(shell);
    form.Edit1->setText("typed by hand");
    shell.Select("/srv/one");
    shell.Cancel();
    form.Button1->click();
    QCOMPARE(shell.DialogCount, 1);
    QCOMPARE(shell.Sent.at(0).LParam,
             qv::shell::TMessageParam(std::string("typed by hand")));
    QCOMPARE(form.Edit1->text(), QString("typed by hand"));
  }

  void EightBitFoldersPassThroughUnchanged() {
    ExeFolder exe;
    TForm1 form;
    TScriptedShell shell;
    qv::shell::TScopedShell installed(shell);
    form.Edit1->setText(Latin1("/data/caf\xe9/"));
    shell.Choose("/data/cr\xe8me");
    form.Button1->click();
    QCOMPARE(shell.Sent.at(0).LParam,
             qv::shell::TMessageParam(std::string("/data/caf\xe9/")));
    QCOMPARE(form.Edit1->text(), Latin1("/data/cr\xe8me/"));
  }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
