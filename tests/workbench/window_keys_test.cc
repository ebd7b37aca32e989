// The window from the keyboard: F6 goes round folder box, memo, grid and
// log pane; Ctrl+Tab leaves the grid by the window's tab order; the keys
// of New tab, Undo, Browse, the folder box and the tabs press what they
// name; every key the Keys list names is bound; and the buttons of the
// window's dialogs have mnemonics, the main window's captions unchanged.
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/workbench/dialog_mnemonics.h"
#include "app/workbench/key_list.h"
#include "app/workbench/schema_pane.h"
#include "app/workbench/workbench_tools.h"
#include "platform/qt/error_box.h"
#include "support/modal_closer.h"
#include "support/scripted_shell.h"
#include "workbench/workbench_fixture.h"

using qv::app::KeyAction;
using qv::app::KeyList;
using qv::app::TForm1;
using qv::testing::BoxCloser;
using qv::testing::PeopleWindow;
using qv::testing::WhenModal;

namespace {

std::string People() {
  return qv::testing::TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
      {{"1", "Ann", "42"}, {"2", "Cy", "17"}});
}

// The window shown and active, with two tabs and a result in the grid.
struct ShownWindow : PeopleWindow {
  ShownWindow() : PeopleWindow(People(), "SELECT * FROM people\r\n") {
    exe.Write("sql/query1.sql", "SELECT 1\r\n");
    form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Button2->click();
  }
  QWidget* Focus() const { return QApplication::focusWidget(); }
  void Press(QKeySequence keys) {
    const QKeyCombination key = keys[0];
    QTest::keyClick(Focus() ? Focus() : form.get(), key.key(), key.keyboardModifiers());
  }
};

}  // namespace

class WindowKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qv::InstallErrorBox(); }

  void F6GoesRoundTheFourAreasAndCtrlTabLeavesTheGrid() {
    ShownWindow window;
    TForm1& form = *window.form;
    form.Edit1->setFocus();
    QTRY_COMPARE(window.Focus(), static_cast<QWidget*>(form.Edit1));
    const QList<QWidget*> round = {window.Memo(), form.DBGrid1, form.Memo1, form.Edit1};
    for (QWidget* next : round) {
      window.Press(QKeySequence(Qt::Key_F6));
      QCOMPARE(window.Focus(), next);
    }
    window.Press(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Memo1));
    // From a button F6 starts at the folder box.
    form.Button4->setFocus();
    window.Press(QKeySequence(Qt::Key_F6));
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Edit1));
    // With the schema pane shown, the round begins there.
    window.Press(QKeySequence(Qt::Key_F4));
    QVERIFY(form.SchemaPane->isVisible());
    form.Memo1->setFocus();
    window.Press(QKeySequence(Qt::Key_F6));
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.SchemaPane));
    window.Press(QKeySequence(Qt::Key_F6));
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Edit1));
    window.Press(QKeySequence(Qt::Key_F4));

    // In the grid Tab goes from cell to cell; Ctrl+Tab goes on to Run, the
    // next part of the tab order, and Ctrl+Shift+Tab back to Browse.
    form.DBGrid1->setFocus();
    form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(0, 0));
    QTest::keyClick(form.DBGrid1, Qt::Key_Tab);
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.DBGrid1));
    QCOMPARE(form.DBGrid1->currentIndex().column(), 1);
    QTest::keyClick(form.DBGrid1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Button2));
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Button1));
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Button1));
  }

  void KeysPressWhatTheyName() {
    ShownWindow window;
    TForm1& form = *window.form;
    window.Memo()->setFocus();
    // Ctrl+PgDown and Ctrl+PgUp go round the tabs, into their memos.
    window.Press(QKeySequence("Ctrl+PgDown"));
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    QCOMPARE(window.Focus(), static_cast<QWidget*>(window.Memo()));
    window.Press(QKeySequence("Ctrl+PgDown"));
    QCOMPARE(form.PageControl1->currentIndex(), 0);
    window.Press(QKeySequence("Ctrl+PgUp"));
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    // Ctrl+T is New tab: a tab captioned "Empty", the active tab kept.
    window.Press(QKeySequence("Ctrl+T"));
    QCOMPARE(form.PageControl1->count(), 3);
    QCOMPARE(form.PageControl1->tabText(2), QString("Empty"));
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    // Ctrl+L goes to the folder box, its text selected.
    window.Press(QKeySequence("Ctrl+L"));
    QCOMPARE(window.Focus(), static_cast<QWidget*>(form.Edit1));
    QCOMPARE(form.Edit1->selectedText(), form.Edit1->text());
    // Ctrl+Alt+Z is Undo, pressed only while it is enabled; the memo's
    // own Ctrl+Z still takes back typing.
    form.PageControl1->setCurrentIndex(0);
    window.Run("DELETE FROM people WHERE age < 20");
    QVERIFY(form.Button5->isEnabled());
    window.Memo()->setFocus();
    window.Press(QKeySequence("Ctrl+Alt+Z"));
    QVERIFY(!form.Button5->isEnabled());
    QCOMPARE(window.exe.Read("data/testdb/people.xml"), People());
    QCOMPARE(window.Memo()->Text(), std::string("DELETE FROM people WHERE age < 20"));
    // Ctrl+O is Browse.
    qv::shell::ScriptedShell shell;
    qv::shell::ScopedShell installed(shell);
    shell.Choose("/srv/db");
    window.Press(QKeySequence("Ctrl+O"));
    QCOMPARE(shell.dialog_count, 1);
    QCOMPARE(form.Edit1->text(), QString("/srv/db/"));
    // None of it changed a described caption.
    QCOMPARE(form.Button1->text(), QString("Browse"));
    QCOMPARE(form.Button3->text(), QString("New tab"));
    QCOMPARE(form.Button5->text(), QString("Undo"));
  }

  void TheKeysListNamesEveryKeyAndEachIsBound() {
    ShownWindow window;
    TForm1& form = *window.form;
    QStringList bound;
    for (QShortcut* shortcut : form.findChildren<QShortcut*>())
      bound << shortcut->key().toString(QKeySequence::PortableText);
    for (const qv::app::KeyEntry& key : KeyList()) {
      if (key.action != KeyAction::kNone)
        QVERIFY2(bound.count(QKeySequence(key.keys).toString()) == 1,
                 qPrintable(key.keys));
    }
    // The keys bound where their parts are made are listed too, the
    // schema pane's among them.
    for (const char* keys :
         {"F5", "Ctrl+S", "Ctrl+Shift+Return", "F4", "Ctrl+Tab, Ctrl+Shift+Tab"}) {
      bool listed = false;
      for (const qv::app::KeyEntry& key : KeyList())
        listed = listed || key.keys == QString(keys);
      QVERIFY2(listed, keys);
    }

    // F1, and Keys in a query tab's menu, show the list.
    QStringList shown;
    WhenModal([&shown](QWidget* modal) {
      auto* list = modal->findChild<QTreeWidget*>("KeyList");
      QVERIFY(list);
      for (int row = 0; row < list->topLevelItemCount(); ++row)
        shown << list->topLevelItem(row)->text(0);
      QCOMPARE(modal->objectName(), QString("KeysDialog"));
    });
    window.Memo()->setFocus();
    window.Press(QKeySequence(Qt::Key_F1));
    QCOMPARE(shown.size(), qsizetype(KeyList().size()));
    QVERIFY(shown.contains("Ctrl+Alt+Z"));
    QVERIFY(shown.contains("F4"));

    std::unique_ptr<QMenu> menu = form.QueryMenu(window.Memo());
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    for (const char* entry : {"Run selection", "History\u2026", "Find\u2026",
                              "Replace\u2026", "Go to line\u2026", "Keys"})
      QVERIFY2(entries.contains(QString(entry)), qPrintable(entries.join(", ")));
  }

  void MnemonicsTakeAFreeLetterAndKeepGivenOnes_data() {
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("first letters") << QStringList{"Save tabs", "Discard", "Cancel"}
                                   << QStringList{"&Save tabs", "&Discard", "&Cancel"};
    QTest::newRow("a taken letter moves on")
        << QStringList{"&Open", "OK", "Close"} << QStringList{"&Open", "O&K", "&Close"};
    QTest::newRow("second word") << QStringList{"Save", "Show Details..."}
                                 << QStringList{"&Save", "Show &Details..."};
    QTest::newRow("an ampersand shown stays")
        << QStringList{"Tom && Jerry", ""} << QStringList{"Tom && Jerry", ""};
  }

  void MnemonicsTakeAFreeLetterAndKeepGivenOnes() {
    QFETCH(QStringList, captions);
    QFETCH(QStringList, marked);
    QCOMPARE(qv::app::WithMnemonics(captions), marked);
  }

  void TheWindowsBoxesAnswerTheirLetters() {
    ShownWindow window;
    TForm1& form = *window.form;
    // The close prompt: D is Discard.
    window.Memo()->SetText("typed");
    QStringList captions;
    WhenModal([&captions](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      for (QAbstractButton* button : box->buttons()) captions << button->text();
      // The underlined letter: Alt+D, or D alone in a message box, which
      // the box reads itself (sent to it, whichever window is active).
      QAbstractButton* discard = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == "&Discard") discard = button;
      }
      QVERIFY(discard);
      QCOMPARE(discard->shortcut(), QKeySequence(Qt::ALT | Qt::Key_D));
      QKeyEvent d(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");
      QApplication::sendEvent(box, &d);
      // It presses its button the way a click shows, a moment later.
      QTRY_COMPARE(box->clickedButton(), discard);
    });
    QVERIFY(form.close());
    captions.sort();
    QCOMPARE(captions, (QStringList{"&Cancel", "&Discard", "&Save tabs"}));

    // The error box after a run: OK has its letter, and the details hold
    // the cause lines while the text stays the error itself.
    ShownWindow again;
    QString text, details;
    QStringList buttons;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      text = box->text();
      details = box->detailedText();
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      box->accept();
    });
    again.Run("SELECT nme FROM people");
    QCOMPARE(text, QString("Error: Unknown word in SQL expression"));
    QVERIFY2(details.startsWith(
                 "Cause: statement 1 (SELECT nme FROM people): people has no field"),
             qPrintable(details));
    QVERIFY2(buttons.contains("&OK"), qPrintable(buttons.join(", ")));
  }
};

QTEST_MAIN(WindowKeysTest)
#include "window_keys_test.moc"
