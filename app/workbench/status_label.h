// The status line's label: its text is cut with "…" where it does not
// fit, so that a long status never widens the window, and the whole text
// is its tool tip then (unless it has one of its own). At its right it
// shows the place of the cursor in the active query tab ("Ln 3, Col 7").
#pragma once

#include <QLabel>

namespace qv::app {

class StatusLabel : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLabel(QWidget* parent = nullptr);

  // The text at the right; empty shows none.
  void SetPlace(const QString& place);
  const QString& Place() const { return place_; }
  // The text as it is drawn: cut to the room left beside the place.
  QString ShownText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The width the place takes at the right, its gap included.
  int PlaceWidth() const;

  QString place_;
};

}  // namespace qv::app
