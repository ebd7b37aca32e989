/*
 * Forwards the folder picker's calls to one process-wide Shell pointer, which SetShell swaps and
 * the free functions read afresh on each call.
 */
#include "platform/shell_browse.h"

#include "platform/errors.h"

namespace qv::shell {
namespace {

Shell*& Installed() {
  static Shell* shell = nullptr;
  return shell;
}

}  // namespace

bool Shell::GetPathFromIDList(const TItemIdList* item, std::string& path) {
  path = item ? item->Path : std::string();
  return !path.empty();
}

Shell* SetShell(Shell* shell) {
  // Returned so that ScopedShell can restore it; nested scopes must end in reverse order.
  Shell* previous = Installed();
  Installed() = shell;
  return previous;
}

PItemIdList SHBrowseForFolderA(const TBrowseInfo& info) {
  if (!Installed()) throw InOutError("No folder dialog is available");
  return Installed()->BrowseForFolder(info);
}

bool SHGetPathFromIDListA(const TItemIdList* item, std::string& path) {
  // Without a shell the item's own path still serves; a null item gives an empty path and false.
  if (Installed()) return Installed()->GetPathFromIDList(item, path);
  path = item ? item->Path : std::string();
  return !path.empty();
}

intptr_t SendMessageA(BrowseWindow& window, uint32_t message, intptr_t wparam,
                      const MessageParam& lparam) {
  return window.Perform(message, wparam, lparam);
}

}  // namespace qv::shell
