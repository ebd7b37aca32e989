// TPanel is a plain container whose children keep fixed distances to the
// edges they are anchored to. Each child is placed at a design rectangle
// relative to the panel's design size; when the panel is resized, a child
// anchored left and right stretches, one anchored only to the bottom moves
// with the bottom edge, and so on, the way a form designer lays out a band.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace qv::app {

enum TAnchor : unsigned {
  akLeft = 1,
  akTop = 2,
  akRight = 4,
  akBottom = 8,
};

class TPanel : public QWidget {
 public:
  // `design` is the panel's size in the window's description; the
  // children's rectangles are given against it.
  TPanel(QWidget* parent, const QString& name, QSize design);

  // Makes `child` a child of the panel, placed at `rect` and anchored to
  // the edges in `anchors` (a sum of TAnchor values).
  void Place(QWidget* child, QRect rect, unsigned anchors = akLeft | akTop);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placement {
    QWidget* child;
    QRect rect;
    unsigned anchors;
  };
  QRect Arrange(const Placement& p, QSize now) const;

  QSize design_;
  std::vector<Placement> placements_;
};

}  // namespace qv::app
