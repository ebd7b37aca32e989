/*
 * Builds one dialog that serves both finding and replacing, and runs its buttons against the
 * editor in use. Each action asks the callback for that editor afresh, does nothing when there is
 * none or the search text is empty, passes the texts and check boxes to the search functions, and
 * shows the outcome in the result label. No editor is stored, so the dialog can stay open while
 * tabs come and go.
 */
#include "app/workbench/find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv::app {

FindDialog::FindDialog(std::function<QPlainTextEdit*()> memo, QWidget* parent)
    : QDialog(parent), memo_(std::move(memo)) {
  setObjectName("FindDialog");
  // Widgets made below without a parent get the dialog as theirs when added to this layout, and
  // are deleted with it.
  auto* layout = new QGridLayout(this);
  what_ = new QLineEdit;
  what_->setObjectName("FindWhat");
  auto* what_label = new QLabel("Fi&nd:");
  what_label->setBuddy(what_);
  with_ = new QLineEdit;
  with_->setObjectName("ReplaceWith");
  with_label_ = new QLabel("Replace wi&th:");
  with_label_->setBuddy(with_);
  match_case_ = new QCheckBox("Match &case");
  whole_words_ = new QCheckBox("&Whole words");
  result_ = new QLabel;
  result_->setObjectName("FindResult");
  layout->addWidget(what_label, 0, 0);
  layout->addWidget(what_, 0, 1);
  layout->addWidget(with_label_, 1, 0);
  layout->addWidget(with_, 1, 1);
  layout->addWidget(match_case_, 2, 1);
  layout->addWidget(whole_words_, 3, 1);
  layout->addWidget(result_, 4, 0, 1, 2);

  auto* buttons = new QDialogButtonBox(Qt::Vertical);
  QPushButton* next = buttons->addButton("Find n&ext", QDialogButtonBox::ActionRole);
  // As the default button, it is the one Enter presses from either text box.
  next->setDefault(true);
  QPushButton* previous =
      buttons->addButton("Find &previous", QDialogButtonBox::ActionRole);
  replace_ = buttons->addButton("&Replace", QDialogButtonBox::ActionRole);
  replace_all_ = buttons->addButton("Replace &all", QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton("C&lose", QDialogButtonBox::RejectRole);
  layout->addWidget(buttons, 0, 2, 5, 1);
  connect(next, &QPushButton::clicked, this, [this] { FindNext(false); });
  connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
  connect(replace_, &QPushButton::clicked, this, [this] { Replace(); });
  connect(replace_all_, &QPushButton::clicked, this, [this] { ReplaceEverywhere(); });
  // The button box's own rejected signal is not connected; this connection is what closes the
  // dialog.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // A message about the former search text goes as soon as that text changes.
  connect(what_, &QLineEdit::textChanged, this, [this] { Say(QString()); });
}

void FindDialog::Open(bool replace, const QString& what) {
  setWindowTitle(replace ? "Replace" : "Find");
  for (QWidget* part :
       {static_cast<QWidget*>(with_label_), static_cast<QWidget*>(with_),
        static_cast<QWidget*>(replace_), static_cast<QWidget*>(replace_all_)})
    part->setVisible(replace);
  // An empty `what` keeps the last search text, ready to be used again.
  if (!what.isEmpty()) what_->setText(what);
  // Needed besides the textChanged connection: setting the same text again emits no signal, and an
  // old message would stay.
  Say(QString());
  show();
  // For a dialog already open, show() changes nothing; these two calls bring it to the front and
  // give it the keyboard.
  raise();
  activateWindow();
  what_->setFocus();
  what_->selectAll();
}

QString FindDialog::What() const {
  return what_->text();
}

QString FindDialog::With() const {
  return with_->text();
}

SearchOptions FindDialog::Options(bool backwards) const {
  SearchOptions options;
  options.match_case = match_case_->isChecked();
  options.whole_words = whole_words_->isChecked();
  options.backwards = backwards;
  return options;
}

QString FindDialog::Result() const {
  return result_->text();
}

void FindDialog::Say(const QString& text) {
  result_->setText(text);
}

bool FindDialog::FindNext(bool backwards) {
  QPlainTextEdit* memo = memo_();
  if (!memo || What().isEmpty()) return false;
  const bool found = FindText(*memo, What(), Options(backwards));
  Say(found ? QString() : QString("\"%1\" was not found").arg(What()));
  return found;
}

bool FindDialog::Replace() {
  QPlainTextEdit* memo = memo_();
  if (!memo || What().isEmpty()) return false;
  const bool replaced = ReplaceSelection(*memo, What(), With(), Options());
  // A false return alone is not reported as a failure: the message appears only if the editor is
  // also left with nothing selected.
  if (!replaced && !memo->textCursor().hasSelection())
    Say(QString("\"%1\" was not found").arg(What()));
  else
    Say(QString());
  return replaced;
}

int FindDialog::ReplaceEverywhere() {
  QPlainTextEdit* memo = memo_();
  if (!memo || What().isEmpty()) return 0;
  const int count = ReplaceAll(*memo, What(), With(), Options());
  // Zero takes the plural form, so a search without a match says "0 places replaced".
  Say(count == 1 ? QString("1 place replaced")
                 : QString("%1 places replaced").arg(count));
  return count;
}

}  // namespace qv::app
