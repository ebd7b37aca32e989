// Gives every button of the window's dialogs a mnemonic (Alt and the
// underlined letter, or the letter alone in a message box): when a dialog
// is shown, each of its buttons whose caption has none gets the first
// letter of a word that no other button of the dialog has taken, else its
// first free letter. Captions that have one keep it. The main window's own
// buttons keep their captions as they are.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace qv::app {

// The captions with mnemonics added, in the order given.
QStringList WithMnemonics(const QStringList& captions);

// Watches the application for dialogs shown over `window` and gives their
// buttons mnemonics, as long as it lives.
class DialogMnemonics : public QObject {
 public:
  DialogMnemonics(QWidget* window, QObject* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace qv::app
