// Texts the user sees come out as written, and memos keep long lines in
// view: an error or a status line that looks like markup is shown as it
// stands, and a memo with only a vertical scroll bar wraps its lines.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include "app/workbench/folder_browser.h"
#include "platform/errors.h"
#include "platform/qt/error_box.h"
#include "platform/qt/memo.h"
#include "platform/qt/shell_dialog.h"
#include "platform_qt/modal_closer.h"

namespace qv {
namespace {

using testing::WhenModal;

// A text that Qt would take for markup when left to guess.
constexpr const char* kMarkup = "Cannot open /tmp/<b>db</b>/sql/query0.sql";

TEST(ReviewTest, AnErrorThatLooksLikeMarkupIsShownAsItStands) {
  Qt::TextFormat format = Qt::RichText;
  WhenModal([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    ASSERT_TRUE(box);
    format = box->textFormat();
    box->accept();
  });
  ShowErrorBox(std::make_exception_ptr(InOutError(kMarkup)));
  EXPECT_EQ(format, Qt::PlainText);
}

TEST(ReviewTest, AStatusLineThatLooksLikeMarkupIsShownAsItStands) {
  QTemporaryDir dir;
  QWidget owner;
  TQtShell qt_shell;
  shell::TScopedShell installed(qt_shell);
  TFolderBrowser picker(&owner);
  picker.SetBrowseFlags({TBrowseFlag::bfStatusText});
  picker.SetFolder(dir.path().toStdString());
  picker.SetOnChangeFolder([](const std::string&, int32_t&, std::string& status_text) {
    status_text = kMarkup;
  });
  QString shown;
  Qt::TextFormat format = Qt::RichText;
  WhenModal([&](QWidget* modal) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto* status = modal->findChild<QLabel*>("StatusText");
    ASSERT_TRUE(status);
    shown = status->text();
    format = status->textFormat();
    modal->close();
  });
  EXPECT_FALSE(picker.Execute());
  EXPECT_EQ(shown, QString(kMarkup));
  EXPECT_EQ(format, Qt::PlainText);
}

TEST(ReviewTest, AMemoWrapsLongLinesAndHasNoHorizontalScrollBar) {
  TMemo memo;
  memo.resize(200, 120);
  memo.show();
  memo.SetText(std::string(20, 'x') +
               " SELECT name, age FROM people WHERE age > 20 ORDER BY name");
  QCoreApplication::processEvents();
  EXPECT_FALSE(memo.horizontalScrollBar()->isVisible());
  EXPECT_TRUE(memo.verticalScrollBar()->isVisible());
  const QTextBlock line = memo.document()->firstBlock();
  ASSERT_TRUE(line.layout());
  EXPECT_GT(line.layout()->lineCount(), 1);
}

}  // namespace
}  // namespace qv
