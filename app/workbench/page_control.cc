#include "app/workbench/page_control.h"

#include <QStyleOptionTab>

namespace qv::app {

QString ShownCaption(const QString& caption) {
  QString shown;
  shown.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    const QChar c = caption[i];
    if (c == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') continue;
    shown += (c == '\r' || c == '\n') ? QChar(' ') : c;
  }
  return shown;
}

void CaptionTabBar::initStyleOption(QStyleOptionTab* option, int index) const {
  QTabBar::initStyleOption(option, index);
  option->text = ShownCaption(option->text);
}

// The base sizes a tab by the widest line of its caption; the tab shows
// the caption on one line instead, so its width follows that line.
QSize CaptionTabBar::tabSizeHint(int index) const {
  QSize hint = QTabBar::tabSizeHint(index);
  const QString caption = tabText(index);
  const int raw = fontMetrics().size(Qt::TextShowMnemonic, caption).width();
  const int shown =
      fontMetrics().size(Qt::TextShowMnemonic, ShownCaption(caption)).width();
  hint.rwidth() += shown - raw;
  return hint;
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  setTabBar(new CaptionTabBar(this));
}

}  // namespace qv::app
