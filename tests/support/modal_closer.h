// Helpers for tests that open a modal dialog: work to do once the dialog
// is up, from a timer, and the widget the dialog is.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace qv::testing {

// Calls `act` with the active modal widget as soon as one is up (polling
// from a timer), once, and closes the widget if `act` left it open.
// Gives up after about five seconds.
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (!modal) return;
    act(modal);
    // A check that failed inside `act` must not leave the test waiting on
    // a dialog nobody closes.
    if (QApplication::activeModalWidget() == modal) modal->close();
  });
  timer->start(10);
}

}  // namespace qv::testing
