/*
 * Plays back the scripted selections and outcome through the browse callback. Select and Choose
 * store items, and BrowseForFolder replays them against a Window that lives for that one call.
 * Messages the callback sends to the Window land in the shell's public fields, where tests read
 * them.
 */
#include "support/scripted_shell.h"

#include <utility>

namespace qv::shell {

// The open dialog: records each message and keeps the state it sets.
class ScriptedShell::Window : public BrowseWindow {
 public:
  explicit Window(ScriptedShell& shell) : shell_(shell) {}

  intptr_t Perform(uint32_t message, intptr_t wparam,
                   const MessageParam& lparam) override {
    shell_.sent.push_back({message, wparam, lparam});
    // Each pointer is null when the parameter holds the other kind; such a message is recorded but
    // changes no state.
    const std::string* text = std::get_if<std::string>(&lparam);
    const intptr_t* number = std::get_if<intptr_t>(&lparam);
    switch (message) {
      case BFFM_SETSELECTIONA:
        if (text) shell_.selection = *text;
        break;
      case BFFM_ENABLEOK:
        if (number) shell_.ok_enabled = *number != 0;
        break;
      case BFFM_SETSTATUSTEXTA:
        if (text) shell_.status_text = *text;
        break;
    }
    return 0;
  }

 private:
  ScriptedShell& shell_;
};

void ScriptedShell::Select(const std::string& path) {
  SelectItem({path, path});
}

void ScriptedShell::SelectItem(TItemIdList item) {
  selections_.push_back(std::move(item));
}

void ScriptedShell::Choose(const std::string& path) {
  ChooseItem({path, path});
}

void ScriptedShell::ChooseItem(TItemIdList item) {
  choice_ = std::move(item);
}

PItemIdList ScriptedShell::BrowseForFolder(const TBrowseInfo& info) {
  ++dialog_count;
  last_info = info;
  // Only the visible state starts afresh; `sent` and the script carry over between dialogs.
  selection.clear();
  ok_enabled = true;
  status_text.clear();
  Window window(*this);
  if (info.Callback) {
    info.Callback(window, BFFM_INITIALIZED, nullptr, info.Data);
    for (const TItemIdList& item : selections_) {
      // Set before the callback runs, so its messages can override it; an item without a path
      // keeps the previous selection.
      if (!item.Path.empty()) selection = item.Path;
      info.Callback(window, BFFM_SELCHANGED, &item, info.Data);
    }
  }
  if (while_open) while_open(window);
  if (!choice_) return nullptr;
  if (info.DisplayName) *info.DisplayName = choice_->DisplayName;
  // Hands out a copy, leaving the choice in place for the next dialog.
  return std::make_unique<TItemIdList>(*choice_);
}

}  // namespace qv::shell
