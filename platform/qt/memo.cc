#include "platform/qt/memo.h"

#include <QMimeData>

#include "platform/errors.h"
#include "platform/file_replace.h"
#include "platform/qt/latin1.h"
#include "platform/text_file.h"

namespace qv {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  // A vertical scroll bar only: long lines wrap at the memo's width, so
  // the whole text stays in view.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  if (!source || source->formats().isEmpty()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

std::string TMemo::Text() const {
  // The document's raw text: the plain-text view of it would turn a
  // no-break space (byte 0xA0) into a space. Lines end in a paragraph
  // separator there.
  const QString raw = document()->toRawText();
  std::string text;
  text.reserve(size_t(raw.size()) + size_t(raw.size()) / 16);
  for (QChar c : raw) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n') {
      text += "\r\n";
    } else {
      const char16_t code = c.unicode();
      text += code < 256 ? char(code) : '?';
    }
  }
  return text;
}

void TMemo::SetText(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF is one line break; the widget keeps breaks as LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    plain += text[i];
  }
  setPlainText(ToQString(plain));
}

std::vector<std::string> TMemo::Lines() const {
  const std::string text = Text();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string TMemo::FileText(const std::string& path) {
  TextReader reader(path);
  std::string text;
  std::string line;
  while (reader.ReadLine(line)) {
    text += line;
    text += "\r\n";
  }
  reader.Close();
  return text;
}

void TMemo::LoadFromFile(const std::string& path) {
  SetText(FileText(path));
}

void TMemo::SaveToFile(const std::string& path) const {
  const std::vector<std::string> lines = Lines();
  ReplaceFile(path, [&lines](TextWriter& writer) {
    for (const std::string& line : lines) writer.WriteLine(line);
  });
}

}  // namespace qv
