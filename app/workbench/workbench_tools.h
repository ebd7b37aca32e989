// What the window offers around its described parts, none of which a user
// who never opens it sees: the keys of the Keys list (app/workbench/
// key_list.h) and the entries of a query tab's menu; find and replace, go
// to line and the cursor's place in the status line; the History list;
// the recent folders on the Browse button's menu; the mark on a tab whose
// text differs from its query file; and mnemonics on the buttons of the
// window's dialogs. It is a child of the window, made once the window's
// parts are and deleted before they go; tests reach it with ToolsOf.
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/workbench/text_search.h"

class QMenu;
class QPlainTextEdit;

namespace qv::app {

class FindDialog;
class TForm1;
enum class KeyAction;

class WorkbenchTools : public QObject {
  Q_OBJECT

 public:
  explicit WorkbenchTools(TForm1* form);

  // Adds History…, Find…, Replace…, Go to line… and Keys to a query
  // memo's context menu.
  void AddQueryMenuEntries(QMenu& menu);
  // Does what the key bound to `action` does.
  void Do(KeyAction action);

  // The folders of the kept runs, newest first, each once (at most ten).
  QStringList RecentFolders() const;
  // The Browse button's menu: the recent folders, each putting itself
  // into the folder box.
  std::unique_ptr<QMenu> BrowseMenu();

  // The Find and Replace dialog, made when first opened.
  FindDialog* Finder() const { return finder_; }
  // Whether tab `index` shows the mark of a text that differs from its
  // query file.
  bool MarkedUnsaved(int index) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BindKeys();
  QPlainTextEdit* ActiveMemo() const;
  // F6: moves the focus `step` places along the schema pane (while it
  // shows), folder box, memo, grid and log pane.
  void MovePart(int step);
  void SwitchTab(int step);
  void OpenFinder(bool replace);
  void FindAgain(bool backwards);
  void AskLine();
  void ShowHistory();
  void ShowKeys();
  // A tab was added: its memo's changes move its mark.
  void Watch(QWidget* sheet);
  void UpdateMark(QWidget* sheet);
  // Reads the lines tab `sheet`'s query file holds; none when it has no
  // file (or it cannot be read).
  void ReadSaved(QWidget* sheet);
  // After Save tabs: a tab whose file now holds its text loses its mark.
  void MarkSaved();
  // The status line shows the active memo's cursor place.
  void FollowCursor();

  TForm1* form_;
  FindDialog* finder_ = nullptr;
  QMetaObject::Connection cursor_connection_;
  // The lines of each tab's query file, as a memo shows them.
  QHash<const QWidget*, std::optional<std::vector<std::string>>> saved_;
};

WorkbenchTools* ToolsOf(const TForm1& form);

}  // namespace qv::app
