// Scaffolding for the window tests: every test gets a fresh executable
// folder (given to the program through SetExecutableFolder) in which it
// makes the sql/ folder and a database folder as it needs them, and a
// closer that answers every modal message box, remembering what it said.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/workbench/form1.h"
#include "platform/file_system.h"
#include "support/table_file.h"

namespace qv::testing {

// A fresh folder that the program takes for the executable's folder; the
// run history goes to its state/ folder (XDG_STATE_HOME) meanwhile.
class ExeFolder {
 public:
  ExeFolder() : path_(dir_.path().toStdString() + "/") { Take(); }
  // The same under a name made from `name_template` (its XXXXXX replaced).
  explicit ExeFolder(const QString& name_template)
      : dir_(QDir::tempPath() + "/" + name_template),
        path_(dir_.path().toStdString() + "/") {
    Take();
  }
  ~ExeFolder() {
    SetExecutableFolder("");
    if (state_home_.isNull())
      qunsetenv("XDG_STATE_HOME");
    else
      qputenv("XDG_STATE_HOME", state_home_);
  }
  ExeFolder(const ExeFolder&) = delete;
  ExeFolder& operator=(const ExeFolder&) = delete;

  // The folder, ending in "/".
  const std::string& Path() const { return path_; }
  // The database folder the window starts on.
  std::string Db() const { return path_ + "data/testdb/"; }

  void MakeFolder(const std::string& relative) const {
    QDir().mkpath(QString::fromStdString(path_ + relative));
  }
  // Writes `bytes` to `relative`, making its folder first.
  void Write(const std::string& relative, const std::string& bytes) const {
    const QString file = QString::fromStdString(path_ + relative);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), qint64(bytes.size()));
  }
  std::string Read(const std::string& relative) const {
    QFile in(QString::fromStdString(path_ + relative));
    if (!in.open(QIODevice::ReadOnly)) return "<missing>";
    return in.readAll().toStdString();
  }
  bool Exists(const std::string& relative) const {
    return QFileInfo::exists(QString::fromStdString(path_ + relative));
  }
  // The run history file the window keeps meanwhile.
  std::string RunHistory() const { return path_ + "state/quorvane/runs"; }

 private:
  void Take() {
    SetExecutableFolder(path_);
    state_home_ = qgetenv("XDG_STATE_HOME");
    if (!qEnvironmentVariableIsSet("XDG_STATE_HOME")) state_home_ = QByteArray();
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(path_ + "state"));
  }

  QTemporaryDir dir_;
  std::string path_;
  QByteArray state_home_;
};

// Answers every modal message box that opens while it lives with OK.
class BoxCloser {
 public:
  struct Box {
    QString name;
    QString text;
  };

  BoxCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box == last_) return;
      last_ = box;
      boxes.push_back({box->objectName(), box->text()});
      box->done(QMessageBox::Ok);
    });
    timer_.start(5);
  }

  std::vector<Box> boxes;

 private:
  QTimer timer_;
  QPointer<QMessageBox> last_;
};

inline QString Latin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// A status line's text with the run's time taken out (" · T ms").
inline QString WithoutTime(QString status) {
  return status.replace(QRegularExpression(" \u00B7 \\d+ ms"), " \u00B7 T ms");
}

// The format the highlighter gave the character at `place`.
inline QTextCharFormat FormatAt(QTextDocument* document, int place) {
  const QTextBlock block = document->findBlock(place);
  const int at = place - block.position();
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (at >= range.start && at < range.start + range.length) return range.format;
  }
  return QTextCharFormat();
}

// Sends the tool tip event a pointer resting over the character at `place`
// of a shown memo would send.
inline void HoverForToolTip(TMemo* memo, int place) {
  QTextCursor cursor(memo->document());
  cursor.setPosition(place);
  const QPoint at = memo->cursorRect(cursor).center() + QPoint(2, 0);
  QHelpEvent event(QEvent::ToolTip, at, memo->viewport()->mapToGlobal(at));
  QApplication::sendEvent(memo->viewport(), &event);
}

// The window started on a fresh executable folder whose database holds
// `table` as people.xml and whose one query file holds `query`.
struct PeopleWindow {
  ExeFolder exe;
  std::unique_ptr<app::TForm1> form;

  PeopleWindow(const std::string& table, const std::string& query) {
    exe.Write("data/testdb/people.xml", table);
    exe.Write("sql/query0.sql", query);
    form = std::make_unique<app::TForm1>();
  }
  // The memo of the active tab.
  TMemo* Memo() const { return form->TabMemo(form->PageControl1->currentIndex()); }
  // Types `script` into the active tab and presses Run.
  void Run(const std::string& script) {
    Memo()->SetText(script);
    form->Button2->click();
  }
  // The text the grid shows in one cell.
  QString Cell(int row, int column) const {
    const QAbstractItemModel* model = form->DBGrid1->model();
    return model->data(model->index(row, column)).toString();
  }
};

}  // namespace qv::testing
