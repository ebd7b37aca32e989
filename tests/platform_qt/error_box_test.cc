/*
 * Checks how errors become text, how they reach the installed handler, and how the modal box shows
 * them. A box blocks its caller until it is closed, so each test that opens one first registers a
 * callback with WhenModal, which inspects the box and closes it. What the callback saw is kept in
 * locals and compared after the call returns. The handler is shared by the whole program, so the
 * fixture swaps it out around each test.
 */
#include "platform/qt/error_box.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QMessageBox>
#include <QPushButton>

#include "platform/application.h"
#include "platform/errors.h"
#include "support/modal_closer.h"

namespace qv {
namespace {

using testing::WhenModal;

// Restores the handler a test replaces.
class ErrorBoxTest : public ::testing::Test {
 protected:
  ~ErrorBoxTest() override { SetExceptionHandler(std::move(saved_)); }
  // Installing no handler returns the one in place before, so each test starts without a handler
  // and the destructor can put the old one back.
  ExceptionHandler saved_ = SetExceptionHandler(nullptr);
};

TEST_F(ErrorBoxTest, TheInstalledHandlerShowsTheErrorInAModalBox) {
  InstallErrorBox();
  QString shown;
  bool modal = false;
  WhenModal([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), "ErrorBox");
    shown = box->text();
    modal = box->isModal();
    box->button(QMessageBox::Ok)->click();
  });
  try {
    // HandleException takes no argument and is called inside the catch block, where the error is
    // still the current exception.
    throw DatabaseError("Duplicate field name 'id'");
  } catch (...) {
    HandleException();
  }
  EXPECT_EQ(shown, "Duplicate field name 'id'");
  EXPECT_TRUE(modal);
}

TEST_F(ErrorBoxTest, TheBoxShowsTheErrorTextByteForByte) {
  EXPECT_EQ(ErrorText(std::make_exception_ptr(InOutError("Cannot create /x/caf\xE9"))),
            "Cannot create /x/caf\xE9");
  // A thrown value that is no std::exception has no message to show, so a fixed text stands for
  // it.
  EXPECT_EQ(ErrorText(std::make_exception_ptr(42)), "Unknown error");
  QString shown;
  WhenModal([&](QWidget* widget) {
    shown = qobject_cast<QMessageBox*>(widget)->text();
    qobject_cast<QMessageBox*>(widget)->accept();
  });
  ShowErrorBox(std::make_exception_ptr(InOutError("Cannot create /x/caf\xE9")));
  EXPECT_EQ(shown, QString::fromLatin1("Cannot create /x/caf\xE9"));
}

TEST_F(ErrorBoxTest, RunHandlerHandsAnErrorOnAndGoesOn) {
  std::vector<std::string> handled;
  SetExceptionHandler(
      [&](std::exception_ptr error) { handled.push_back(ErrorText(error)); });
  bool ran = false;
  RunHandler([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(handled.empty());

  // Neither throw may leave RunHandler, or the test would end here; both must arrive in the list,
  // in order.
  RunHandler([] { throw std::runtime_error("Cannot open query3.sql"); });
  RunHandler([] { throw 7; });
  EXPECT_EQ(handled,
            (std::vector<std::string>{"Cannot open query3.sql", "Unknown error"}));
}

// Qt would take this text for markup if left to guess the format.
TEST_F(ErrorBoxTest, AnErrorThatLooksLikeMarkupIsShownAsItStands) {
  // Starts as a value other than the expected one, so the test cannot pass unless the callback
  // ran.
  Qt::TextFormat format = Qt::RichText;
  WhenModal([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    ASSERT_TRUE(box);
    format = box->textFormat();
    box->accept();
  });
  ShowErrorBox(
      std::make_exception_ptr(InOutError("Cannot open /tmp/<b>db</b>/sql/query0.sql")));
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace qv
