// A folder dialog that plays a script instead of asking a user: for tests
// of everything that shows the dialog. Each dialog it shows first sends the
// callback BFFM_INITIALIZED, then BFFM_SELCHANGED for every scripted
// selection in order, then closes with the scripted outcome (Cancel unless
// told otherwise). It records every message sent to it and keeps the state
// those messages leave, as a real dialog would show it. The script stays
// in force for later dialogs until it is changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell_browse.h"

namespace qv::shell {

class ScriptedShell : public Shell {
 public:
  struct SentMessage {
    uint32_t message = 0;
    intptr_t wparam = 0;
    MessageParam lparam;
    bool operator==(const SentMessage&) const = default;
  };

  // ---- The script -----------------------------------------------------------

  // Announces a change of selection to the folder `path`.
  void Select(const std::string& path);
  // Announces a change of selection to `item` (one without a path, say).
  void SelectItem(TItemIdList item);
  // Forgets the scripted selections.
  void ClearSelections() { selections_.clear(); }
  // Closes the dialog with OK on the folder `path`, or on `item`.
  void Choose(const std::string& path);
  void ChooseItem(TItemIdList item);
  // Closes the dialog with Cancel.
  void Cancel() { choice_.reset(); }
  // Runs while the dialog is open, after the scripted selections.
  std::function<void(BrowseWindow&)> while_open;

  // ---- What happened --------------------------------------------------------

  int dialog_count = 0;
  // The description of the last dialog shown; its pointers are those of
  // the call and are not to be followed afterwards.
  TBrowseInfo last_info;
  // Every message sent to any dialog, in order.
  std::vector<SentMessage> sent;
  // The state the messages left: the folder selected, whether OK is
  // enabled (it starts enabled) and the status line.
  std::string selection;
  bool ok_enabled = true;
  std::string status_text;

  PItemIdList BrowseForFolder(const TBrowseInfo& info) override;

 private:
  class Window;
  std::vector<TItemIdList> selections_;
  std::optional<TItemIdList> choice_;
};

}  // namespace qv::shell
