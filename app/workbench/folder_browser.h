// TFolderBrowser shows the shell's folder dialog and returns the folder the
// user chose. It can open the dialog on a given folder, limit what may be
// chosen with browse flags, and let its owner react to every change of
// selection (OnChangeFolder), enabling or disabling OK and setting the
// dialog's status line. The dialog is the installed qv::shell::Shell.
//
// The dialog's callback reads process-wide state (InitialFolder and
// FolderChangeHandler, set by every Execute), so only one folder dialog may
// be open at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include <QObject>
#include <QPointer>

#include "platform/component.h"
#include "platform/shell_browse.h"

namespace qv {

// The message of the error raised for an owner that is not a widget.
inline constexpr const char* kNeedWinControl = "I need WinControl!!!";
// A new picker's title.
inline constexpr const char* kDefaultBrowseTitle = "Select folder";

enum class TBrowseFlag : uint8_t {
  bfComputersOnly,
  bfPrintersOnly,
  bfDirsOnly,
  bfStatusText
};

// A set of TBrowseFlag in one byte: bit n stands for the member of ordinal n.
class TBrowseFlags {
 public:
  constexpr TBrowseFlags() = default;
  constexpr TBrowseFlags(std::initializer_list<TBrowseFlag> flags) {
    for (TBrowseFlag f : flags) Include(f);
  }

  constexpr uint8_t Byte() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool Contains(TBrowseFlag f) const { return (bits_ & Bit(f)) != 0; }
  constexpr TBrowseFlags& Include(TBrowseFlag f) {
    bits_ = uint8_t(bits_ | Bit(f));
    return *this;
  }
  constexpr bool operator==(const TBrowseFlags&) const = default;

 private:
  static constexpr uint8_t Bit(TBrowseFlag f) { return uint8_t(1u << uint8_t(f)); }
  uint8_t bits_ = 0;
};

static_assert(sizeof(TBrowseFlags) == 1);

// The dialog flags for `flags`: the sum of BIF_BROWSEFORCOMPUTER,
// BIF_BROWSEFORPRINTER, BIF_RETURNONLYFSDIRS and BIF_STATUSTEXT for the
// members present, in that member order.
uint32_t BrowseInfoFlags(TBrowseFlags flags);

// Told of each change of selection to an item with a path. EnabledOK comes
// in as -1 (leave OK as it is); 0 disables OK, any other value enables it.
// A non-empty StatusText becomes the dialog's status line.
using TFolderChangeEvent = std::function<void(
    const std::string& Folder, int32_t& EnabledOK, std::string& StatusText)>;

// Process-wide state read by the dialog's callback; Execute sets both
// before every dialog and leaves them set afterwards.
extern std::string InitialFolder;
extern TFolderChangeEvent FolderChangeHandler;

class TFolderBrowser : public TComponent {
 public:
  // `owner` must be a widget (a QWidget or a descendant); anything else,
  // nullptr included, raises std::runtime_error(kNeedWinControl) before
  // anything is built.
  explicit TFolderBrowser(QObject* owner);

  // Shows the dialog, opening on Folder(). True when the user chose a
  // folder with OK (Folder() is then that folder); false when the dialog
  // was cancelled or the chosen item has no file-system path (Folder()
  // keeps its value).
  bool Execute();

  TBrowseFlags BrowseFlags() const { return browse_flags_; }
  void SetBrowseFlags(TBrowseFlags flags) { browse_flags_ = flags; }
  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& value) { folder_ = value; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  const TFolderChangeEvent& OnChangeFolder() const { return on_change_folder_; }
  void SetOnChangeFolder(TFolderChangeEvent handler) {
    on_change_folder_ = std::move(handler);
  }
  // The owner widget, handed to the dialog as its parent window; nullptr
  // once the owner is gone.
  shell::WindowHandle OwnerHandle() const { return owner_ ? owner_handle_ : nullptr; }

  // What the dialog calls back during Execute; not for other callers.
  static int BrowseCallback(shell::BrowseWindow& window, uint32_t notification,
                            const shell::TItemIdList* item, intptr_t data);

 private:
  std::string title_;
  TBrowseFlags browse_flags_;
  std::string folder_;
  shell::WindowHandle owner_handle_ = nullptr;
  TFolderChangeEvent on_change_folder_;
  QPointer<QObject> owner_;
};

}  // namespace qv
