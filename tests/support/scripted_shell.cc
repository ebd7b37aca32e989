#include "support/scripted_shell.h"

#include <utility>

namespace qv::shell {

// The open dialog: records each message and keeps the state it sets.
class TScriptedShell::Window : public TBrowseWindow {
 public:
  explicit Window(TScriptedShell& shell) : shell_(shell) {}

  intptr_t Perform(uint32_t message, intptr_t wparam,
                   const TMessageParam& lparam) override {
    shell_.Sent.push_back({message, wparam, lparam});
    const std::string* text = std::get_if<std::string>(&lparam);
    const intptr_t* number = std::get_if<intptr_t>(&lparam);
    switch (message) {
      case BFFM_SETSELECTIONA:
        if (text) shell_.Selection = *text;
        break;
      case BFFM_ENABLEOK:
        if (number) shell_.OkEnabled = *number != 0;
        break;
      case BFFM_SETSTATUSTEXTA:
        if (text) shell_.StatusText = *text;
        break;
    }
    return 0;
  }

 private:
  TScriptedShell& shell_;
};

void TScriptedShell::Select(const std::string& path) {
  SelectItem({path, path});
}

void TScriptedShell::SelectItem(TItemIdList item) {
  selections_.push_back(std::move(item));
}

void TScriptedShell::Choose(const std::string& path) {
  ChooseItem({path, path});
}

void TScriptedShell::ChooseItem(TItemIdList item) {
  choice_ = std::move(item);
}

PItemIdList TScriptedShell::BrowseForFolder(const TBrowseInfo& info) {
  ++DialogCount;
  LastInfo = info;
  Selection.clear();
  OkEnabled = true;
  StatusText.clear();
  Window window(*this);
  if (info.Callback) {
    info.Callback(window, BFFM_INITIALIZED, nullptr, info.Data);
    for (const TItemIdList& item : selections_) {
      if (!item.Path.empty()) Selection = item.Path;
      info.Callback(window, BFFM_SELCHANGED, &item, info.Data);
    }
  }
  if (WhileOpen) WhileOpen(window);
  if (!choice_) return nullptr;
  if (info.DisplayName) *info.DisplayName = choice_->DisplayName;
  return std::make_unique<TItemIdList>(*choice_);
}

}  // namespace qv::shell
