#include "platform/shell_browse.h"

#include "platform/errors.h"

namespace qv::shell {
namespace {

TShell*& Installed() {
  static TShell* shell = nullptr;
  return shell;
}

}  // namespace

bool TShell::GetPathFromIDList(const TItemIdList* item, std::string& path) {
  path = item ? item->Path : std::string();
  return !path.empty();
}

TShell* CurrentShell() {
  return Installed();
}

TShell* SetShell(TShell* shell) {
  TShell* previous = Installed();
  Installed() = shell;
  return previous;
}

PItemIdList SHBrowseForFolderA(const TBrowseInfo& info) {
  if (!Installed()) throw InOutError("No folder dialog is available");
  return Installed()->BrowseForFolder(info);
}

bool SHGetPathFromIDListA(const TItemIdList* item, std::string& path) {
  if (Installed()) return Installed()->GetPathFromIDList(item, path);
  path = item ? item->Path : std::string();
  return !path.empty();
}

intptr_t SendMessageA(TBrowseWindow& window, uint32_t message, intptr_t wparam,
                      const TMessageParam& lparam) {
  return window.Perform(message, wparam, lparam);
}

}  // namespace qv::shell
