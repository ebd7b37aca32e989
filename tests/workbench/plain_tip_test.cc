// Tool tips quoting a user's SQL show it as it stands: what Qt would take
// for markup is escaped, and a plain text is passed on unchanged.
#include "app/workbench/plain_tip.h"

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTextDocumentFragment>

namespace qv::app {
namespace {

// The text a tool tip shows for `tip`.
QString Shown(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  return QTextDocumentFragment::fromHtml(tip).toPlainText();
}

TEST(PlainToolTipTest, ShowsTheTextAsItStands) {
  const QString texts[] = {
      "Note: statement 1 (SELECT a FROM t LIMIT 2): LIMIT 2 is passed over",
      "Note: statement 1 (SELECT a FROM t WHERE a <b AND c > 2): \"AND c > 2\"\nsecond",
      "a &lt; b & <i>c</i>",
  };
  for (const QString& text : texts)
    EXPECT_EQ(Shown(PlainToolTip(text)), text) << text.toStdString();
  EXPECT_EQ(PlainToolTip(texts[0]), texts[0]);
}

}  // namespace
}  // namespace qv::app
