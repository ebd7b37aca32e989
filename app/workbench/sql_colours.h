// The query memos' colours, taken from the memo's palette: a set made for
// light backgrounds or one made for dark ones, whichever the palette's
// base is, each colour then darkened or lightened until it reads at a
// contrast of at least 4.5 : 1 (the WCAG level for text) against the
// background it is drawn on, so that a desktop theme of any colour keeps
// every mark readable.
#pragma once

#include <QColor>

class QPalette;

namespace qv::app {

// WCAG 2 relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& colour);
// WCAG 2 contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// `wanted` when it reaches `ratio` against `background`; otherwise
// `wanted` mixed towards black or white (whichever contrasts more with
// the background) just far enough.
QColor Readable(const QColor& wanted, const QColor& background, double ratio = 4.5);

inline constexpr double kReadableContrast = 4.5;

struct SqlColours {
  QColor background;  // the memo's base, which the marks are drawn on
  QColor comment;
  QColor keyword;
  QColor double_quoted;
  QColor single_quoted;
  QColor keyword_piece;
  QColor keyword_piece_underline;
  QColor splitter;
  QColor splitter_background;  // drawn behind the splitter's characters
  QColor dropped;
};

SqlColours ColoursFor(const QPalette& palette);

}  // namespace qv::app
