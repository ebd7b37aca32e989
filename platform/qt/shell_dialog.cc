#include "platform/qt/shell_dialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/qt/error_box.h"
#include "platform/qt/latin1.h"

namespace qv {
namespace {

// Paths cross as the file system's own bytes, whatever the text encoding of
// the window: shown with Latin-1 they read back as the same bytes.
std::string PathBytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), size_t(bytes.size()));
}

QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), qsizetype(path.size())));
}

// The item for a path the dialog shows: its path when it names something
// on disk, none otherwise.
shell::TItemIdList ItemFor(const QString& path) {
  shell::TItemIdList item;
  const QFileInfo info(path);
  item.DisplayName = PathBytes(info.fileName().isEmpty() ? path : info.fileName());
  if (!path.isEmpty() && info.exists())
    item.Path = PathBytes(QDir::cleanPath(info.absoluteFilePath()));
  return item;
}

class FolderDialog : public QFileDialog, public shell::BrowseWindow {
 public:
  FolderDialog(QWidget* parent, const shell::TBrowseInfo& info)
      : QFileDialog(parent), info_(info) {
    setObjectName(QStringLiteral("ShellFolderDialog"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, (info.Flags & shell::BIF_RETURNONLYFSDIRS) != 0);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(ToQString(info.Title));
    setWindowModality(Qt::WindowModal);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->setVisible((info.Flags & shell::BIF_STATUSTEXT) != 0);
    PlaceStatusLine();

    if (auto* box = findChild<QDialogButtonBox*>()) {
      for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
          accept_button_ = qobject_cast<QPushButton*>(button);
          break;
        }
      }
    }
    if (accept_button_) accept_button_->installEventFilter(this);

    connect(this, &QFileDialog::currentChanged, this, [this] { Recheck(); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { Recheck(); });
    // What OK would choose changes with the view's selection and with the
    // folder shown, as well as with the name typed.
    if (auto* model = findChild<QFileSystemModel*>()) {
      connect(model, &QFileSystemModel::rootPathChanged, this, [this] { Recheck(); });
    }
    if (auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        view && view->selectionModel()) {
      connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
              [this] { Recheck(); });
    }
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      connect(edit, &QLineEdit::textChanged, this, [this] { Recheck(); });
    }
  }

  // Tells the callback that the dialog is up; the selection it starts with
  // is reported once the dialog runs.
  void Start() {
    if (info_.Callback)
      info_.Callback(*this, shell::BFFM_INITIALIZED, nullptr, info_.Data);
    started_ = true;
    Recheck();
  }

  intptr_t Perform(uint32_t message, intptr_t wparam,
                   const shell::MessageParam& lparam) override {
    const std::string* text = std::get_if<std::string>(&lparam);
    const intptr_t* number = std::get_if<intptr_t>(&lparam);
    switch (message) {
      case shell::BFFM_SETSELECTIONA:
        if (wparam != 0 && text) SelectFolder(PathText(*text));
        break;
      case shell::BFFM_ENABLEOK:
        if (number) {
          ok_state_ = *number != 0 ? 1 : 0;
          ApplyOkState();
        }
        break;
      case shell::BFFM_SETSTATUSTEXTA:
        if (text) status_->setText(ToQString(*text));
        break;
      default:
        break;
    }
    return 0;
  }

  void accept() override {
    // OK disabled by the callback: Enter in the name box must not choose.
    if (ok_state_ == 0) return;
    QFileDialog::accept();
  }

  shell::PItemIdList Chosen() const {
    const QStringList files = selectedFiles();
    return std::make_unique<shell::TItemIdList>(ItemFor(files.value(0)));
  }

 protected:
  // The dialog enables and disables its accept button by itself as the
  // name box changes; a state the callback set is kept over that.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == accept_button_ && event->type() == QEvent::EnabledChange)
      ApplyOkState();
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  void PlaceStatusLine() {
    // Directly under the file view when the dialog's frame can take it,
    // else at the bottom of the dialog.
    if (auto* frame = findChild<QFrame*>(QStringLiteral("frame"));
        frame && frame->layout()) {
      if (auto* grid = qobject_cast<QGridLayout*>(frame->layout())) {
        grid->addWidget(status_, grid->rowCount(), 0, 1, grid->columnCount());
        return;
      }
      frame->layout()->addWidget(status_);
      return;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(status_, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (layout()) {
      layout()->addWidget(status_);
    }
  }

  void SelectFolder(QString path) {
    if (path.isEmpty()) return;
    // A folder that does not exist opens the dialog on the nearest one
    // above it that does.
    QFileInfo info(path);
    while (!info.isDir()) {
      const QString parent = info.absolutePath();
      if (parent == info.absoluteFilePath()) return;
      info = QFileInfo(parent);
    }
    setDirectory(info.absoluteFilePath());
    Recheck();
  }

  void ApplyOkState() {
    if (!accept_button_ || ok_state_ < 0 || applying_) return;
    applying_ = true;
    accept_button_->setEnabled(ok_state_ != 0);
    applying_ = false;
  }

  // The dialog updates what OK would choose in several steps (the folder,
  // then the view's root, then the selection); the choice is looked at once
  // they are all done, from the event loop.
  void Recheck() {
    if (!started_ || recheck_pending_) return;
    recheck_pending_ = true;
    QTimer::singleShot(0, this, [this] {
      recheck_pending_ = false;
      ReportSelection();
    });
  }

  void ReportSelection() {
    const QString selection = selectedFiles().value(0);
    if (selection == reported_) return;
    reported_ = selection;
    if (!info_.Callback) return;
    const shell::TItemIdList item = ItemFor(selection);
    // Called from the event loop, which no error may cross: one raised by
    // the callback (a change handler's) is shown and the dialog goes on.
    RunHandler([&] { info_.Callback(*this, shell::BFFM_SELCHANGED, &item, info_.Data); });
  }

  const shell::TBrowseInfo& info_;
  QLabel* status_ = nullptr;
  QPushButton* accept_button_ = nullptr;
  int ok_state_ = -1;  // -1: as the dialog keeps it
  bool applying_ = false;
  bool started_ = false;
  bool recheck_pending_ = false;
  QString reported_;
};

}  // namespace

shell::PItemIdList QtShell::BrowseForFolder(const shell::TBrowseInfo& info) {
  FolderDialog dialog(static_cast<QWidget*>(info.Owner), info);
  dialog.Start();
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  shell::PItemIdList item = dialog.Chosen();
  if (info.DisplayName) *info.DisplayName = item->DisplayName;
  return item;
}

void InstallQtShell() {
  static QtShell shell;
  shell::SetShell(&shell);
}

}  // namespace qv
