#include "app/workbench/sql_highlighter.h"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <functional>

#include "app/workbench/plain_tip.h"
#include "app/workbench/sql_colours.h"
#include "platform/qt/latin1.h"

namespace qv::app {
namespace {

// A note's words get a wavy underline in a blue that reads on light and
// dark backgrounds alike; the property tells its lines apart.
const QColor kNoteUnderline(0x1e, 0x90, 0xff);
constexpr int kNoteProperty = QTextFormat::UserProperty + 1;

QTextCharFormat Format(const QColor& colour, bool bold = false, bool italic = false) {
  QTextCharFormat format;
  format.setForeground(colour);
  if (bold) format.setFontWeight(QFont::Bold);
  format.setFontItalic(italic);
  return format;
}

QString Upper(const std::string& word) {
  std::string upper = word;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return ToQString(upper);
}

}  // namespace

SqlHighlighter::SqlHighlighter(QPlainTextEdit* memo)
    : QSyntaxHighlighter(static_cast<QObject*>(memo)), memo_(memo) {
  ApplyPalette();
  // Heard before the highlighter's own handler, which colours the changed
  // lines at once and must see the new classification.
  connect(memo->document(), &QTextDocument::contentsChange, this,
          [this] { stale_ = true; });
  connect(memo->document(), &QTextDocument::contentsChange, this,
          &SqlHighlighter::DropNoteMarksOnEdit);
  setDocument(memo->document());
  memo->viewport()->installEventFilter(this);
  memo->installEventFilter(this);
}

void SqlHighlighter::ApplyPalette() {
  const SqlColours c = ColoursFor(memo_->palette());
  formats_[int(SqlClass::kComment)] = Format(c.comment, false, true);
  formats_[int(SqlClass::kKeyword)] = Format(c.keyword, true);
  formats_[int(SqlClass::kDoubleQuoted)] = Format(c.double_quoted);
  formats_[int(SqlClass::kSingleQuoted)] = Format(c.single_quoted);
  QTextCharFormat piece = Format(c.keyword_piece, true);
  piece.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  piece.setUnderlineColor(c.keyword_piece_underline);
  formats_[int(SqlClass::kKeywordPiece)] = piece;
  QTextCharFormat splitter = Format(c.splitter, true);
  splitter.setBackground(c.splitter_background);
  formats_[int(SqlClass::kSplitter)] = splitter;
  QTextCharFormat dropped = Format(c.dropped);
  dropped.setFontStrikeOut(true);
  formats_[int(SqlClass::kDropped)] = dropped;
}

void SqlHighlighter::Refresh() {
  if (!stale_) return;
  stale_ = false;
  // One byte per character, as the memo hands its text to the engine (the
  // raw text: the plain view would make a no-break space a blank); a line
  // break is one character here, which the classification does not tell
  // from CR LF.
  const QString plain = document()->toRawText();
  text_.assign(size_t(plain.size()), '?');
  for (qsizetype i = 0; i < plain.size(); ++i) {
    const char16_t code = plain[i].unicode();
    if (code < 256) text_[size_t(i)] = char(code);
    if (code == QChar::ParagraphSeparator || code == QChar::LineSeparator)
      text_[size_t(i)] = '\n';
  }
  spans_ = ClassifySql(text_);
}

const SqlSpan* SqlHighlighter::SpanAt(int place) {
  Refresh();
  if (place < 0) return nullptr;
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), size_t(place),
                       [](size_t at, const SqlSpan& span) { return at < span.end; });
  if (after == spans_.end() || after->begin > size_t(place)) return nullptr;
  return &*after;
}

SqlClass SqlHighlighter::ClassAt(int place) {
  const SqlSpan* span = SpanAt(place);
  return span ? span->kind : SqlClass::kPlain;
}

QString SqlHighlighter::ReasonAt(int place) {
  const SqlSpan* span = SpanAt(place);
  if (!span) return QString();
  const std::string word = text_.substr(span->begin, span->end - span->begin);
  switch (span->kind) {
    case SqlClass::kKeywordPiece:
      return QString("Runs as %1: a piece of a keyword is upper-cased").arg(Upper(word));
    case SqlClass::kSplitter:
      if (word.find(';') != std::string::npos)
        return "Ends the statement here, inside the quotes too";
      return "Cuts the value apart here: an operator character splits a "
             "single-quoted value";
    case SqlClass::kDropped:
      return "Dropped: this double quote is never closed, so what follows "
             "does not run";
    case SqlClass::kComment:
      return "Comment up to the end of the line; \"#\" starts one inside "
             "quotes too, and the next line joins the text before it";
    default:
      return QString();
  }
}

void SqlHighlighter::SetNoteMarks(std::vector<NoteMark> marks) {
  notes_ = std::move(marks);
  noted_text_ = notes_.empty() ? QString() : document()->toRawText();
  ClearStaleNoteMarks();
  for (const NoteMark& mark : notes_) {
    for (QTextBlock block = document()->findBlock(mark.from);
         block.isValid() && block.position() < mark.to; block = block.next()) {
      rehighlightBlock(block);
    }
  }
}

QString SqlHighlighter::NoteAt(int place) {
  QStringList texts;
  for (const NoteMark& mark : notes_) {
    if (mark.from <= place && place < mark.to && !texts.contains(mark.text))
      texts << mark.text;
  }
  return texts.join('\n');
}

QString SqlHighlighter::ToolTipAt(int place) {
  QStringList parts;
  for (const QString& part : {ReasonAt(place), NoteAt(place)}) {
    if (!part.isEmpty()) parts << part;
  }
  return parts.join('\n');
}

void SqlHighlighter::DropNoteMarksOnEdit(int position, int removed, int added) {
  if (notes_.empty()) return;
  // The text the marks were made for lacks the document's final paragraph
  // separator, which no edit changes.
  if (removed == added && document()->characterCount() - 1 == noted_text_.size()) {
    const int to = std::min(position + added, int(noted_text_.size()));
    bool same = true;
    for (int i = position; i < to && same; ++i)
      same = document()->characterAt(i) == noted_text_[i];
    if (same) return;
  }
  notes_.clear();
  noted_text_.clear();
  // Heard while the document is still changing: the lines are coloured
  // again once it is done.
  QTimer::singleShot(0, this, [this] { ClearStaleNoteMarks(); });
}

void SqlHighlighter::ClearStaleNoteMarks() {
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      if (range.format.hasProperty(kNoteProperty)) {
        rehighlightBlock(block);
        break;
      }
    }
  }
}

void SqlHighlighter::highlightBlock(const QString& text) {
  Refresh();
  ++lines_coloured_;
  const int start = currentBlock().position();
  const size_t begin = size_t(start);
  const size_t end = begin + size_t(text.size());
  auto span = std::upper_bound(spans_.begin(), spans_.end(), begin,
                               [](size_t at, const SqlSpan& s) { return at < s.end; });
  // The line's marks, placed within the line, make its state: a change
  // that moves the marks of the next line has that line coloured again,
  // while one that only shifts later lines along stops here.
  size_t state = std::hash<size_t>()(text.size());
  for (; span != spans_.end() && span->begin < end; ++span) {
    const size_t from = std::max(span->begin, begin);
    const size_t to = std::min(span->end, end);
    setFormat(int(from - begin), int(to - from), formats_[int(span->kind)]);
    state = state * 31 + (from - begin) * 7 + (to - begin) * 13 + size_t(span->kind);
  }
  // A mark running on past the line's end counts too.
  if (span != spans_.end() && span->begin <= end) state = state * 17 + 1;
  setCurrentBlockState(int(state & 0x3fffffff));

  // The words of the last run's notes are underlined over their colours.
  for (const NoteMark& mark : notes_) {
    const int from = std::max(mark.from, start);
    const int to = std::min(mark.to, start + int(text.size()));
    for (int at = from; at < to; ++at) {
      QTextCharFormat underlined = format(at - start);
      underlined.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      underlined.setUnderlineColor(kNoteUnderline);
      underlined.setProperty(kNoteProperty, true);
      setFormat(at - start, 1, underlined);
    }
  }
}

bool SqlHighlighter::eventFilter(QObject* watched, QEvent* event) {
  // A new desktop theme (or palette) gives the marks new colours.
  if (event->type() == QEvent::PaletteChange && watched == memo_) {
    ApplyPalette();
    rehighlight();
    return false;
  }
  if (event->type() == QEvent::ToolTip && watched == memo_->viewport()) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(memo_->cursorForPosition(help->pos()).position());
    if (tip.isEmpty()) {
      QToolTip::hideText();
      // The memo's own tool tip is not shown over its text.
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), PlainToolTip(tip), memo_->viewport());
    }
    return true;
  }
  return QSyntaxHighlighter::eventFilter(watched, event);
}

}  // namespace qv::app
