/*
 * Checks the memo's text handling: 8-bit strings and files go in, Qt's document holds them, and
 * they come out again with CR LF line ends. Loading and saving complete the last line with a line
 * end if it lacks one, whereas setting text directly does not add one. The tests go through real
 * files in a temporary folder and compare raw bytes. The remaining tests cover file errors,
 * pasting and line wrapping.
 */
#include "platform/qt/memo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/errors.h"

namespace qv {
namespace {

class MemoTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) {
    return dir_.path().toStdString() + "/" + name;
  }

  void Write(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends from being translated on any platform. The stream is a
    // temporary, so the file is flushed and closed by the end of the statement and can be loaded
    // at once.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  QTemporaryDir dir_;
  TMemo memo_;
};

TEST_F(MemoTest, LoadedTextEndsEveryLineWithCrLf) {
  struct Case {
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {"abcd", "abcd\r\n"},  // a four-character query file, no final line end
      {"abcd\r\n", "abcd\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb\r\n"},
      {"a\n\nb\r\n", "a\r\n\r\nb\r\n"},
      {"", ""},
      {"\n", "\r\n"},
      {"caf\xE9\t\x80", "caf\xE9\t\x80\r\n"},  // 8-bit bytes kept as they are
  };
  // The same memo and file serve all cases, so each load must replace the text of the one before.
  for (const Case& c : cases) {
    Write(Path("q.sql"), c.file);
    memo_.LoadFromFile(Path("q.sql"));
    EXPECT_EQ(memo_.Text(), c.text) << "file: " << c.file;
  }
}

TEST_F(MemoTest, SavesEveryLineFollowedByCrLf) {
  struct Case {
    std::string text;
    std::string file;
  };
  // The literals with \xA0 are split because the b that follows is a hex digit and would otherwise
  // be read as part of the escape.
  const Case cases[] = {
      {"x\r\ny", "x\r\ny\r\n"},
      {"x\r\ny\r\n", "x\r\ny\r\n"},
      {"x\ny", "x\r\ny\r\n"},  // a lone LF breaks a line too
      {"\r\n", "\r\n"},
      {"", ""},
      {"\xE9t\xE9", "\xE9t\xE9\r\n"},
      {"a\xA0"
       "b",
       "a\xA0"
       "b\r\n"},  // a no-break space stays one
      {"tab\there", "tab\there\r\n"},
  };
  for (const Case& c : cases) {
    memo_.SetText(c.text);
    memo_.SaveToFile(Path("out.sql"));
    EXPECT_EQ(Read(Path("out.sql")), c.file) << "text: " << c.text;
  }

  // A loaded file goes back to disk byte for byte.
  Write(Path("in.sql"), "SELECT *\r\nFROM t;\r\n");
  memo_.LoadFromFile(Path("in.sql"));
  memo_.SaveToFile(Path("back.sql"));
  EXPECT_EQ(Read(Path("back.sql")), "SELECT *\r\nFROM t;\r\n");
}

TEST_F(MemoTest, TextShowsAsLinesAndReadsBackWithCrLf) {
  memo_.SetText("one\r\ntwo\r\n");
  // Qt's plain text has a single LF per break, so a CR left in the document would show up here.
  EXPECT_EQ(memo_.toPlainText(), "one\ntwo\n");
  EXPECT_EQ(memo_.Text(), "one\r\ntwo\r\n");
  // The final line end closes the second line and does not begin an empty third one.
  EXPECT_EQ(memo_.Lines(), (std::vector<std::string>{"one", "two"}));
  memo_.SetText("");
  EXPECT_TRUE(memo_.Lines().empty());
  EXPECT_EQ(memo_.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MemoTest, FileErrorsNameTheFileAndChangeNothing) {
  memo_.SetText("kept\r\n");
  // The folders in this path do not exist, so the same name fails for loading and for saving.
  const std::string missing = Path("no/such/query0.sql");
  try {
    memo_.LoadFromFile(missing);
    // FAIL records the failure and returns from the test; it does not throw, so the catch below
    // cannot swallow it.
    FAIL() << "loading a missing file succeeded";
  } catch (const InOutError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  // The failed load must not have cleared the old text first.
  EXPECT_EQ(memo_.Text(), "kept\r\n");

  try {
    memo_.SaveToFile(missing);
    FAIL() << "saving into a missing folder succeeded";
  } catch (const InOutError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
}

// With only a vertical scroll bar, a memo wraps its long lines.
// After Ctrl+C in a message box the clipboard holds data in no format;
// pasting it inserts nothing, and pasting text still works.
TEST_F(MemoTest, PastingDataOfNoFormatInsertsNothing) {
  memo_.SetText("SELECT 1");
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  memo_.paste();
  EXPECT_EQ(memo_.Text(), "SELECT 1");
  QGuiApplication::clipboard()->setText(" x");
  // Puts the cursor after the existing text, so the pasted piece lands at the end.
  memo_.moveCursor(QTextCursor::End);
  memo_.paste();
  EXPECT_EQ(memo_.Text(), "SELECT 1 x");
}

TEST(MemoViewTest, AMemoWrapsLongLinesAndHasNoHorizontalScrollBar) {
  TMemo memo;
  memo.resize(200, 120);
  // Scroll bars report themselves visible only when the memo itself is shown.
  memo.show();
  memo.SetText(std::string(20, 'x') +
               " SELECT name, age FROM people WHERE age > 20 ORDER BY name");
  // Lets pending layout and resize events run before the scroll bars and lines are examined.
  QCoreApplication::processEvents();
  EXPECT_FALSE(memo.horizontalScrollBar()->isVisible());
  EXPECT_TRUE(memo.verticalScrollBar()->isVisible());
  // The text has no line break, so it is all in the first block, and more than one layout line
  // there can come only from wrapping.
  const QTextBlock line = memo.document()->firstBlock();
  ASSERT_TRUE(line.layout());
  EXPECT_GT(line.layout()->lineCount(), 1);
}

}  // namespace
}  // namespace qv
