// TPageControl is the row of query tabs. A tab's caption is a piece of its
// script and may hold line breaks; the caption is kept exactly, but the tab
// shows each line break as a space so that the tab stays one line high.
#pragma once

#include <QTabBar>
#include <QTabWidget>

namespace qv::app {

// What a tab shows for `caption`: CR LF, CR and LF each become a space.
QString ShownCaption(const QString& caption);

class CaptionTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  void initStyleOption(QStyleOptionTab* option, int index) const override;
  QSize tabSizeHint(int index) const override;
};

class TPageControl : public QTabWidget {
 public:
  explicit TPageControl(QWidget* parent = nullptr);
};

}  // namespace qv::app
