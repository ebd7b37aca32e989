/*
 * Picks a set of text colours to suit the palette's base colour and shifts those that would be
 * hard to read on it. ColoursFor chooses the dark or light set by the background's luminance, then
 * passes the text colours through Readable, which measures ContrastRatio and mixes in black or
 * white until the ratio is met.
 */
#include "app/workbench/sql_colours.h"

#include <QPalette>
#include <cmath>

namespace qv::app {
namespace {

// Undoes the sRGB curve, so that luminance is summed from linear light; 0 stays 0 and 1 stays 1.
double Channel(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                          float(from.greenF() + (to.greenF() - from.greenF()) * t),
                          float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

double RelativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
         0.0722 * Channel(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The order of a and b does not matter. Equal colours give 1, black and white give 1.05 / 0.05 =
  // 21, and the added 0.05 keeps the divisor above zero.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& wanted, const QColor& background, double ratio) {
  if (ContrastRatio(wanted, background) >= ratio) return wanted;
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  const QColor& towards =
      ContrastRatio(black, background) >= ContrastRatio(white, background) ? black
                                                                           : white;
  // The smallest step of 1/64 that reaches the ratio; the far end is the
  // most there is.
  for (int step = 1; step <= 64; ++step) {
    const QColor mixed = Mix(wanted, towards, step / 64.0);
    if (ContrastRatio(mixed, background) >= ratio) return mixed;
  }
  // Reached when even step 64, the full black or white, falls short, so a caller may get less than
  // the ratio it asked for.
  return towards;
}

SqlColours ColoursFor(const QPalette& palette) {
  SqlColours c;
  c.background = palette.color(QPalette::Active, QPalette::Base);
  // Black and white contrast equally with a luminance of about 0.179, so this limit nearly matches
  // the point where Readable changes direction.
  const bool dark = RelativeLuminance(c.background) < 0.18;
  if (dark) {
    c.comment = QColor(0x8b, 0x94, 0x9e);
    c.keyword = QColor(0x6c, 0xb6, 0xff);
    c.double_quoted = QColor(0xd2, 0xa8, 0xff);
    c.single_quoted = QColor(0x7e, 0xe7, 0x87);
    c.keyword_piece = QColor(0xff, 0xa6, 0x57);
    c.keyword_piece_underline = QColor(0xf0, 0x88, 0x3e);
    c.splitter = QColor(0xff, 0xa1, 0x98);
    c.splitter_background = QColor(0x5a, 0x1e, 0x02);
    c.dropped = QColor(0x9a, 0x9a, 0x9a);
  } else {
    c.comment = QColor(0x6a, 0x73, 0x7d);
    c.keyword = QColor(0x00, 0x3f, 0xa8);
    c.double_quoted = QColor(0x8a, 0x2b, 0x8e);
    c.single_quoted = QColor(0x1b, 0x6e, 0x20);
    c.keyword_piece = QColor(0xa3, 0x4a, 0x00);
    c.keyword_piece_underline = QColor(0xe0, 0x7b, 0x00);
    c.splitter = QColor(0xc0, 0x00, 0x00);
    c.splitter_background = QColor(0xff, 0xe4, 0xb0);
    c.dropped = QColor(0x76, 0x76, 0x76);
  }
  for (QColor* mark : {&c.comment, &c.keyword, &c.double_quoted, &c.single_quoted,
                       &c.keyword_piece, &c.dropped})
    *mark = Readable(*mark, c.background);
  // Measured against the splitter's own background, not c.background.
  c.splitter = Readable(c.splitter, c.splitter_background);
  return c;
}

}  // namespace qv::app
