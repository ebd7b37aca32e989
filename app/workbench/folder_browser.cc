#include "app/workbench/folder_browser.h"

#include <stdexcept>

#include <QWidget>

namespace qv {

std::string InitialFolder;
TFolderChangeEvent FolderChangeHandler;

uint32_t BrowseInfoFlags(TBrowseFlags flags) {
  uint32_t result = 0;
  if (flags.Contains(TBrowseFlag::bfComputersOnly))
    result += shell::BIF_BROWSEFORCOMPUTER;
  if (flags.Contains(TBrowseFlag::bfPrintersOnly)) result += shell::BIF_BROWSEFORPRINTER;
  if (flags.Contains(TBrowseFlag::bfDirsOnly)) result += shell::BIF_RETURNONLYFSDIRS;
  if (flags.Contains(TBrowseFlag::bfStatusText)) result += shell::BIF_STATUSTEXT;
  return result;
}

namespace {

// The owner as a widget; refuses anything else before the picker is built.
QWidget* RequireWidget(QObject* owner) {
  QWidget* widget = qobject_cast<QWidget*>(owner);
  if (!widget) throw std::runtime_error(kNeedWinControl);
  return widget;
}

}  // namespace

TFolderBrowser::TFolderBrowser(QObject* owner)
    : TComponent(nullptr),
      title_(kDefaultBrowseTitle),
      owner_handle_(RequireWidget(owner)),
      owner_(owner) {}

bool TFolderBrowser::Execute() {
  std::string display_name;
  shell::TBrowseInfo info;
  info.Owner = OwnerHandle();
  info.Root = nullptr;
  info.DisplayName = &display_name;
  info.Title = title_;
  info.Flags = BrowseInfoFlags(browse_flags_);
  info.Callback = &TFolderBrowser::BrowseCallback;
  info.Data = 0;

  InitialFolder = folder_;
  FolderChangeHandler = on_change_folder_;

  shell::PItemIdList item = shell::SHBrowseForFolderA(info);
  if (!item) return false;
  // An item without a file-system path (nothing a database folder could
  // be) counts as no choice: Folder keeps its value.
  std::string path;
  if (!shell::SHGetPathFromIDListA(item.get(), path) || path.empty()) return false;
  folder_ = path;
  return true;
}

int TFolderBrowser::BrowseCallback(shell::BrowseWindow& window, uint32_t notification,
                                   const shell::TItemIdList* item, intptr_t /*data*/) {
  switch (notification) {
    case shell::BFFM_INITIALIZED:
      shell::SendMessageA(window, shell::BFFM_SETSELECTIONA, 1, InitialFolder);
      break;
    case shell::BFFM_SELCHANGED: {
      int32_t enabled_ok = -1;
      std::string status_text;
      std::string path;
      shell::SHGetPathFromIDListA(item, path);
      if (FolderChangeHandler && !path.empty()) {
        // A copy, so that a handler replacing the process-wide one stays
        // alive until it returns.
        TFolderChangeEvent handler = FolderChangeHandler;
        handler(path, enabled_ok, status_text);
      }
      if (enabled_ok != -1)
        shell::SendMessageA(window, shell::BFFM_ENABLEOK, enabled_ok,
                            intptr_t(enabled_ok));
      if (!status_text.empty())
        shell::SendMessageA(window, shell::BFFM_SETSTATUSTEXTA, enabled_ok, status_text);
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace qv
