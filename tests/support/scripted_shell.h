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

class TScriptedShell : public TShell {
 public:
  struct TSentMessage {
    uint32_t Message = 0;
    intptr_t WParam = 0;
    TMessageParam LParam;
    bool operator==(const TSentMessage&) const = default;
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
  std::function<void(TBrowseWindow&)> WhileOpen;

  // ---- What happened --------------------------------------------------------

  int DialogCount = 0;
  // The description of the last dialog shown; its pointers are those of
  // the call and are not to be followed afterwards.
  TBrowseInfo LastInfo;
  // Every message sent to any dialog, in order.
  std::vector<TSentMessage> Sent;
  // The state the messages left: the folder selected, whether OK is
  // enabled (it starts enabled) and the status line.
  std::string Selection;
  bool OkEnabled = true;
  std::string StatusText;

  PItemIdList BrowseForFolder(const TBrowseInfo& info) override;

 private:
  class Window;
  std::vector<TItemIdList> selections_;
  std::optional<TItemIdList> choice_;
};

}  // namespace qv::shell
