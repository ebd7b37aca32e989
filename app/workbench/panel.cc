#include "app/workbench/panel.h"

#include <algorithm>
#include <utility>

namespace qv::app {

TPanel::TPanel(QWidget* parent, const QString& name, QSize design)
    : QWidget(parent), design_(design) {
  setObjectName(name);
  resize(design);
}

void TPanel::Place(QWidget* child, QRect rect, unsigned anchors) {
  child->setParent(this);
  placements_.push_back({child, rect, anchors});
  child->setGeometry(Arrange(placements_.back(), size()));
}

// Horizontally: anchored left keeps the left distance, anchored right
// keeps the right distance, both keep both (the child stretches), neither
// keeps the child's centre at the same share of the width. The same holds
// vertically for top and bottom.
QRect TPanel::Arrange(const Placement& p, QSize now) const {
  auto axis = [](int pos, int len, int design, int actual, bool near, bool far) {
    const int far_gap = design - pos - len;
    if (near && far) return std::pair{pos, std::max(0, actual - pos - far_gap)};
    if (far) return std::pair{actual - far_gap - len, len};
    if (near) return std::pair{pos, len};
    const int centre = design > 0 ? (2 * pos + len) * actual / (2 * design) : pos;
    return std::pair{centre - len / 2, len};
  };
  auto [x, w] = axis(p.rect.x(), p.rect.width(), design_.width(), now.width(),
                     p.anchors & akLeft, p.anchors & akRight);
  auto [y, h] = axis(p.rect.y(), p.rect.height(), design_.height(), now.height(),
                     p.anchors & akTop, p.anchors & akBottom);
  return QRect(x, y, w, h);
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Placement& p : placements_) p.child->setGeometry(Arrange(p, size()));
}

}  // namespace qv::app
