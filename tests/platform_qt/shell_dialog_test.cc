/*
 * Runs the folder picker against the Qt shell with a real QFileDialog and checks its options, its
 * result and its reports to the change handler. The fixture makes a temporary folder tree and
 * installs the shell; a test then sets up a picker, queues work with WhenModal and calls Execute.
 * Execute blocks in the dialog's event loop, so the queued work has to be in place first. What
 * that work sees comes out through locals captured by reference.
 */
#include "platform/qt/shell_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/workbench/folder_browser.h"
#include "platform/application.h"
#include "platform/qt/error_box.h"
#include "support/modal_closer.h"

namespace qv {
namespace {

using testing::WhenModal;

// What a test finds of the open dialog.
struct Dialog {
  // A modal that is not a QFileDialog leaves all four pointers null, and so does a part that is
  // not found, so tests assert on what they need before using it. OK is found by its role, which
  // does not depend on the button's text.
  explicit Dialog(QWidget* modal) : file_dialog(qobject_cast<QFileDialog*>(modal)) {
    if (!file_dialog) return;
    status = file_dialog->findChild<QLabel*>("StatusText");
    name = file_dialog->findChild<QLineEdit*>("fileNameEdit");
    if (auto* box = file_dialog->findChild<QDialogButtonBox*>()) {
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) ok = button;
    }
  }
  QFileDialog* file_dialog = nullptr;
  QLabel* status = nullptr;
  QLineEdit* name = nullptr;
  QAbstractButton* ok = nullptr;
};

// Lets the dialog report a change of selection, which it does from the
// event loop.
void Settle() {
  // Handling one event can post another, so a single pass might stop short of the report.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class ShellDialogTest : public ::testing::Test {
 protected:
  // Both folders are ordinary ones; "locked" is refused only where a test's handler goes by the
  // name.
  ShellDialogTest() {
    QDir(dir_.path()).mkpath("alpha");
    QDir(dir_.path()).mkpath("locked");
    root_ = dir_.path().toStdString();
  }

  QTemporaryDir dir_;
  std::string root_;
  QWidget owner_;
  QtShell qt_shell_;
  // Declared after qt_shell_, which it refers to, so it is destroyed before the shell goes away.
  shell::ScopedShell installed_{qt_shell_};
};

TEST_F(ShellDialogTest, OpensOnTheFolderAndReturnsTheChosenOne) {
  TFolderBrowser picker(&owner_);
  picker.SetFolder(root_ + "/alpha/");
  bool seen = false;
  WhenModal([&](QWidget* modal) {
    Dialog dialog(modal);
    // A failed ASSERT leaves only this lambda; WhenModal then closes the dialog and Execute still
    // returns.
    ASSERT_TRUE(dialog.file_dialog);
    seen = true;
    EXPECT_EQ(modal->objectName(), "ShellFolderDialog");
    EXPECT_EQ(modal->windowTitle(), "Select folder");
    EXPECT_EQ(modal->parentWidget(), &owner_);
    EXPECT_EQ(dialog.file_dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.file_dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog.file_dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog.file_dialog->directory().absolutePath(),
              QDir(QString::fromStdString(root_ + "/alpha")).absolutePath());
    ASSERT_TRUE(dialog.status);
    EXPECT_FALSE(dialog.status->isVisibleTo(modal));  // no bfStatusText
    // QFileDialog makes accept() protected while QDialog has it public; the call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog.file_dialog)->accept();
  });
  EXPECT_TRUE(picker.Execute());
  EXPECT_TRUE(seen);
  EXPECT_EQ(picker.Folder(),
            QDir(QString::fromStdString(root_ + "/alpha")).absolutePath().toStdString());
}

TEST_F(ShellDialogTest, CancelKeepsTheFolder) {
  TFolderBrowser picker(&owner_);
  picker.SetFolder(root_ + "/alpha/");
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_FALSE(picker.Execute());
  // The trailing slash is still there: after a cancel the string is the one that was set, not a
  // normalised path.
  EXPECT_EQ(picker.Folder(), root_ + "/alpha/");
}

TEST_F(ShellDialogTest, TheHandlerSetsOkAndTheStatusLineForEachSelection) {
  std::vector<std::string> told;
  TFolderBrowser picker(&owner_);
  picker.SetBrowseFlags({TBrowseFlag::bfStatusText, TBrowseFlag::bfDirsOnly});
  picker.SetFolder(root_ + "/alpha/");
  picker.SetOnChangeFolder(
      [&](const std::string& folder, int32_t& enabled_ok, std::string& status_text) {
        told.push_back(folder);
        const bool locked = folder.ends_with("/locked");
        enabled_ok = locked ? 0 : 1;
        // For a folder ending in "/alpha", rfind finds the last slash and the text becomes "Open:
        // alpha".
        status_text = locked ? "Locked" : "Open: " + folder.substr(folder.rfind('/') + 1);
      });
  WhenModal([&](QWidget* modal) {
    Settle();
    Dialog dialog(modal);
    ASSERT_TRUE(dialog.status && dialog.name && dialog.ok);
    EXPECT_TRUE(dialog.file_dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(dialog.status->isVisibleTo(modal));
    EXPECT_EQ(dialog.status->text(), "Open: alpha");
    EXPECT_TRUE(dialog.ok->isEnabled());

    dialog.file_dialog->setDirectory(QString::fromStdString(root_ + "/locked"));
    Settle();
    EXPECT_EQ(dialog.status->text(), "Locked");
    EXPECT_FALSE(dialog.ok->isEnabled());
    // Calling accept() directly goes round the disabled button, so the refusal has to come from
    // the dialog itself.
    static_cast<QDialog*>(dialog.file_dialog)->accept();  // refused while OK is disabled
    EXPECT_TRUE(modal->isVisible());

    // Typing a name does not bring OK back against the handler's word.
    dialog.name->setText("x");
    Settle();
    EXPECT_FALSE(dialog.ok->isEnabled());
    // Takes the typed name away again, so that the click on OK below chooses the folder and not an
    // entry called "x".
    dialog.name->clear();

    dialog.file_dialog->setDirectory(QString::fromStdString(root_ + "/alpha"));
    Settle();
    EXPECT_EQ(dialog.status->text(), "Open: alpha");
    EXPECT_TRUE(dialog.ok->isEnabled());
    dialog.ok->click();
  });
  EXPECT_TRUE(picker.Execute());
  const std::string alpha =
      QDir(QString::fromStdString(root_ + "/alpha")).absolutePath().toStdString();
  EXPECT_EQ(picker.Folder(), alpha);
  // The minimum covers opening on alpha, the move to locked and the move back; further reports are
  // allowed, hence back() for the last one. It is an ASSERT because the lines below index into the
  // list.
  ASSERT_GE(told.size(), 3u);
  EXPECT_EQ(told[0], alpha);
  EXPECT_EQ(told[1],
            QDir(QString::fromStdString(root_ + "/locked")).absolutePath().toStdString());
  EXPECT_EQ(told.back(), alpha);
}

TEST_F(ShellDialogTest, ComputersAndPrintersAreIgnored) {
  TFolderBrowser picker(&owner_);
  picker.SetBrowseFlags({TBrowseFlag::bfComputersOnly, TBrowseFlag::bfPrintersOnly});
  picker.SetFolder(root_ + "/locked");
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
  EXPECT_TRUE(picker.Execute());
  EXPECT_TRUE(picker.Folder().ends_with("/locked"));
}

TEST_F(ShellDialogTest, AMissingFolderOpensOnTheNearestOneAboveIt) {
  TFolderBrowser picker(&owner_);
  // Three levels are missing here: going up past "folder", "such" and "no" leads to alpha, the
  // first that exists.
  picker.SetFolder(root_ + "/alpha/no/such/folder/");
  QString opened;
  WhenModal([&](QWidget* modal) {
    opened = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
    qobject_cast<QDialog*>(modal)->reject();
  });
  EXPECT_FALSE(picker.Execute());
  EXPECT_EQ(opened, QDir(QString::fromStdString(root_ + "/alpha")).absolutePath());
}

TEST_F(ShellDialogTest, AnErrorInTheHandlerIsShownAndTheDialogGoesOn) {
  std::vector<std::string> shown;
  ExceptionHandler saved = SetExceptionHandler(
      [&](std::exception_ptr error) { shown.push_back(ErrorText(error)); });
  TFolderBrowser picker(&owner_);
  picker.SetFolder(root_ + "/alpha/");
  picker.SetOnChangeFolder([](const std::string&, int32_t&, std::string&) {
    throw std::runtime_error("handler failed");
  });
  WhenModal([&](QWidget* modal) {
    Settle();
    qobject_cast<QFileDialog*>(modal)->setDirectory(
        QString::fromStdString(root_ + "/locked"));
    Settle();
    static_cast<QDialog*>(modal)->accept();
  });
  const bool chosen = picker.Execute();
  // Restored before the checks, since the installed handler refers to the local `shown` and must
  // not outlive it.
  SetExceptionHandler(std::move(saved));
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(picker.Folder().ends_with("/locked"));
  // One error comes from opening on alpha and one from the move to locked; neither stopped the
  // dialog from being accepted.
  EXPECT_EQ(shown, (std::vector<std::string>{"handler failed", "handler failed"}));
}

TEST_F(ShellDialogTest, AStatusLineThatLooksLikeMarkupIsShownAsItStands) {
  // Qt would take this text for markup if left to guess the format.
  const char* const markup = "Cannot open /tmp/<b>db</b>/sql/query0.sql";
  TFolderBrowser picker(&owner_);
  picker.SetBrowseFlags({TBrowseFlag::bfStatusText});
  picker.SetFolder(root_);
  picker.SetOnChangeFolder([markup](const std::string&, int32_t&,
                                    std::string& status_text) { status_text = markup; });
  QString shown;
  // Starts as the wrong answer, so the check below fails if the callback never reads the label.
  Qt::TextFormat format = Qt::RichText;
  WhenModal([&](QWidget* modal) {
    Settle();
    auto* status = modal->findChild<QLabel*>("StatusText");
    ASSERT_TRUE(status);
    shown = status->text();
    format = status->textFormat();
    modal->close();
  });
  EXPECT_FALSE(picker.Execute());
  EXPECT_EQ(shown, QString(markup));
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace qv
