/*
 * Finds characters above U+00FF and converts between byte offsets and memo places. The two counts
 * drift apart by one per line break, since CR LF is two bytes but one place.
 */
#include "app/workbench/script_text.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

namespace qv::app {

std::optional<Unstorable> FindUnstorable(const QString& text) {
  int line = 1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      ++line;
      continue;
    }
    if (c.unicode() < 256) continue;
    Unstorable found;
    found.line = line;
    found.position = int(i);
    found.length = 1;
    found.code = c.unicode();
    // A proper pair is reported as one character, as D83D DE00 gives U+1F600; a lone surrogate
    // keeps its own code and length 1.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      found.code = QChar::surrogateToUcs4(c, text[i + 1]);
      found.length = 2;
    }
    return found;
  }
  return std::nullopt;
}

QString UnstorableText(const Unstorable& found, const QString& what_cannot) {
  const QString hex =
      QString::number(uint(found.code), 16).toUpper().rightJustified(4, '0');
  return QString("Line %1 holds \u201C%2\u201D (U+%3), which %4.")
      .arg(found.line)
      .arg(QString::fromUcs4(&found.code, 1), hex, what_cannot);
}

int PlaceOfByte(const std::string& text, size_t offset, int start) {
  offset = std::min(offset, text.size());
  size_t breaks = 0;
  // A break counts once its LF lies before the offset: in "a", CR LF, "b" with start 0, offset 3
  // counts one break and gives place 2.
  for (size_t i = 0; i + 1 < offset; ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') ++breaks;
  }
  return start + int(offset - breaks);
}

size_t ByteOfPlace(const QPlainTextEdit& memo, int place) {
  // Every line break before the place is one more byte in the text.
  const QTextBlock block = memo.document()->findBlock(place);
  return size_t(place) + size_t(block.isValid() ? block.blockNumber() : 0);
}

}  // namespace qv::app
