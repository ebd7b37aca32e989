// The Find and Replace dialog of the query tabs: it stays open beside the
// window and works on whichever tab is active when a button is pressed.
// Find shows only the search; Replace shows the replacement too.
#pragma once

#include <QDialog>
#include <functional>

#include "app/workbench/text_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv::app {

class FindDialog : public QDialog {
  Q_OBJECT

 public:
  // `memo` gives the active tab's memo at each press (nullptr: no tab).
  FindDialog(std::function<QPlainTextEdit*()> memo, QWidget* parent);

  // Shows the dialog for finding, or for replacing too, with the search
  // box holding `what` (when not empty) and selected.
  void Open(bool replace, const QString& what);

  // What the buttons do; each says in the dialog what came of it.
  bool FindNext(bool backwards = false);
  bool Replace();
  int ReplaceEverywhere();

  QString What() const;
  QString With() const;
  SearchOptions Options(bool backwards = false) const;
  QString Result() const;

  QLineEdit* what_ = nullptr;
  QLineEdit* with_ = nullptr;
  QCheckBox* match_case_ = nullptr;
  QCheckBox* whole_words_ = nullptr;

 private:
  void Say(const QString& text);

  std::function<QPlainTextEdit*()> memo_;
  QLabel* with_label_ = nullptr;
  QLabel* result_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* replace_all_ = nullptr;
};

}  // namespace qv::app
