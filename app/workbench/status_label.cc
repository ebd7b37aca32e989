/*
 * A label that draws itself in two parts, the status cut to fit at the left and the place at the
 * right. PlaceWidth fixes how the width is shared, and drawing and the tool tip both ask
 * ShownText, so they agree on when a text is cut.
 */
#include "app/workbench/status_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "app/workbench/plain_tip.h"

namespace qv::app {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {}

void StatusLabel::SetPlace(const QString& place) {
  if (place == place_) return;
  place_ = place;
  update();
}

int StatusLabel::PlaceWidth() const {
  if (place_.isEmpty()) return 0;
  return fontMetrics().horizontalAdvance(place_) + 2 * fontMetrics().averageCharWidth();
}

// With 300 pixels inside, a place of 80 and an average character of 6, the status gets 300 - (80 +
// 12) = 208.
QString StatusLabel::ShownText() const {
  const int room = std::max(0, contentsRect().width() - PlaceWidth());
  // Line breaks of a status (an error's text) show as blanks.
  QString text = this->text();
  text.replace('\n', ' ');
  return fontMetrics().elidedText(text, Qt::ElideRight, room);
}

QSize StatusLabel::minimumSizeHint() const {
  // Any width will do: the text is cut to what there is.
  return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect room = contentsRect();
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(room.adjusted(0, 0, -PlaceWidth(), 0),
                   Qt::AlignLeft | Qt::AlignVCenter, ShownText());
  if (!place_.isEmpty())
    painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter, place_);
}

bool StatusLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    auto* help = static_cast<QHelpEvent*>(event);
    QString text = this->text();
    text.replace('\n', ' ');
    // Both sides have blanks for line breaks, so a text that merely has several lines does not
    // count as cut.
    if (ShownText() != text) {
      QToolTip::showText(help->globalPos(), PlainToolTip(this->text()), this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QLabel::event(event);
}

}  // namespace qv::app
