#include "platform/qt/shell_dialog.h"

#include "platform/qt/error_box.h"

namespace qv {

shell::PItemIdList TQtShell::BrowseForFolder(const shell::TBrowseInfo&) {
  return nullptr;
}

void InstallQtShell() {
  static TQtShell shell;
  shell::SetShell(&shell);
}

void InstallQtPlatform() {
  InstallErrorBox();
  InstallQtShell();
}

}  // namespace qv
