// The shell's folder dialog, as the folder picker talks to it: a browse
// description with a callback goes in, the chosen item comes out, and while
// the dialog is open the callback hears of its start and of every change of
// selection and may send the dialog messages (select a folder, enable or
// disable OK, set the status line). The dialog itself is whatever Shell is
// installed: the window installs the Qt one, tests a scripted one (tests/support).
// Paths are plain strings of any length; nothing is cut to a fixed buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace qv::shell {

// Flags of the browse description (TBrowseInfo::Flags).
inline constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr uint32_t BIF_STATUSTEXT = 0x0004;
inline constexpr uint32_t BIF_BROWSEFORCOMPUTER = 0x1000;
inline constexpr uint32_t BIF_BROWSEFORPRINTER = 0x2000;

// Notifications the callback receives.
inline constexpr uint32_t BFFM_INITIALIZED = 1;
inline constexpr uint32_t BFFM_SELCHANGED = 2;

// Messages the callback may send to the dialog.
inline constexpr uint32_t BFFM_SETSTATUSTEXTA = 1124;  // lparam: the text
inline constexpr uint32_t BFFM_ENABLEOK = 1125;        // lparam: 0 disables, else enables
inline constexpr uint32_t BFFM_SETSELECTIONA = 1126;   // wparam 1, lparam: the path

// An item of the shell namespace, in place of an identifier list.
struct TItemIdList {
  // The item's file-system path; empty for an item that has none.
  std::string Path;
  // The name the dialog shows for it.
  std::string DisplayName;
};
using PItemIdList = std::unique_ptr<TItemIdList>;

// The owner window of a dialog: the owner widget, or nullptr for none.
using WindowHandle = void*;

// The second parameter of a message: a number or a text.
using MessageParam = std::variant<intptr_t, std::string>;

// The window of an open dialog, as the callback sees it.
class BrowseWindow {
 public:
  virtual ~BrowseWindow() = default;
  virtual intptr_t Perform(uint32_t message, intptr_t wparam,
                           const MessageParam& lparam) = 0;
};

// Called during the dialog with BFFM_INITIALIZED (item nullptr) and with
// BFFM_SELCHANGED (item: the newly selected one). Returns 0.
using BrowseCallback = int (*)(BrowseWindow& window, uint32_t notification,
                               const TItemIdList* item, intptr_t data);

struct TBrowseInfo {
  WindowHandle Owner = nullptr;
  // The root of what may be browsed; nullptr for the whole namespace.
  const TItemIdList* Root = nullptr;
  // Receives the display name of the chosen item when not nullptr.
  std::string* DisplayName = nullptr;
  std::string Title;
  uint32_t Flags = 0;
  BrowseCallback Callback = nullptr;
  intptr_t Data = 0;
};

// A folder dialog implementation.
class Shell {
 public:
  virtual ~Shell() = default;
  // Shows the dialog modally; the chosen item, or nullptr when cancelled.
  virtual PItemIdList BrowseForFolder(const TBrowseInfo& info) = 0;
  // The item's file-system path; false (and `path` empty) when it has none.
  virtual bool GetPathFromIDList(const TItemIdList* item, std::string& path);
};

// Installs `shell` (nullptr for none) in place of the current one and
// returns the one replaced. The shell is not owned.
Shell* SetShell(Shell* shell);

// Installs `shell` for its own lifetime, putting back the earlier one.
class ScopedShell {
 public:
  explicit ScopedShell(Shell& shell) : previous_(SetShell(&shell)) {}
  ~ScopedShell() { SetShell(previous_); }
  ScopedShell(const ScopedShell&) = delete;
  ScopedShell& operator=(const ScopedShell&) = delete;

 private:
  Shell* previous_;
};

// The operations the folder picker calls, on the installed shell.
// SHBrowseForFolderA raises InOutError when no shell is installed.
PItemIdList SHBrowseForFolderA(const TBrowseInfo& info);
bool SHGetPathFromIDListA(const TItemIdList* item, std::string& path);
intptr_t SendMessageA(BrowseWindow& window, uint32_t message, intptr_t wparam,
                      const MessageParam& lparam);

}  // namespace qv::shell
