/*
 * Adds keyboard letters to button captions as dialogs open. An application-wide event filter waits
 * for a dialog of the window to be shown, collects its buttons' captions into one list and writes
 * back those that gained a letter. Captions marked at one showing keep their letter at the next.
 */
#include "app/workbench/dialog_mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMessageBox>
#include <QSet>

namespace qv::app {
namespace {

// The letter a caption's "&" marks, lower-cased; a null character when
// none ("&&" is a plain "&").
QChar Marked(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1].toLower();
    // Steps over the second half of "&&", so that "A && &B" yields b and not the "&" in the
    // middle.
    ++i;
  }
  return QChar();
}

}  // namespace

QStringList WithMnemonics(const QStringList& captions) {
  // Letters already marked anywhere in the list are set aside first, so an earlier caption cannot
  // take one that a later caption has: "Save" before "&Skip" finds s taken and becomes "S&ave".
  QSet<QChar> taken;
  for (const QString& caption : captions) {
    if (const QChar marked = Marked(caption); !marked.isNull()) taken.insert(marked);
  }
  QStringList result;
  for (const QString& caption : captions) {
    // A caption with an "&" has its mnemonic, or shows an "&" on purpose.
    if (caption.contains('&')) {
      result << caption;
      continue;
    }
    // First letters of words, then any letter.
    qsizetype at = -1;
    for (int pass = 0; pass < 2 && at < 0; ++pass) {
      for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        const bool word_start = i == 0 || !caption[i - 1].isLetterOrNumber();
        if (c.isLetterOrNumber() && (pass == 1 || word_start) &&
            !taken.contains(c.toLower())) {
          at = i;
          break;
        }
      }
    }
    // No letter or digit of the caption is free, so it stays without a mnemonic.
    if (at < 0) {
      result << caption;
      continue;
    }
    taken.insert(caption[at].toLower());
    result << caption.left(at) + '&' + caption.mid(at);
  }
  return result;
}

DialogMnemonics::DialogMnemonics(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {
  qApp->installEventFilter(this);
}

bool DialogMnemonics::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  // parentWidget()->window() is the nearest window around the parent, so a dialog opened from
  // another dialog is passed over.
  if (!dialog || dialog == window_ || !dialog->parentWidget() ||
      dialog->parentWidget()->window() != window_)
    return false;
  QList<QAbstractButton*> buttons;
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    buttons = box->buttons();
  } else {
    for (QDialogButtonBox* row : dialog->findChildren<QDialogButtonBox*>())
      buttons += row->buttons();
  }
  QStringList captions;
  for (QAbstractButton* button : buttons) captions << button->text();
  const QStringList marked = WithMnemonics(captions);
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->text() != marked[i]) buttons[i]->setText(marked[i]);
  }
  // False lets the event go on to the dialog; true would swallow it.
  return false;
}

}  // namespace qv::app
