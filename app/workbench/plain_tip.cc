/*
 * Escapes only text that Qt's own guess takes for rich, leaving the rest untouched.
 */
#include "app/workbench/plain_tip.h"

#include <QTextDocument>

namespace qv::app {

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return "<p style=\"white-space:pre-wrap\">" + text.toHtmlEscaped() + "</p>";
}

}  // namespace qv::app
