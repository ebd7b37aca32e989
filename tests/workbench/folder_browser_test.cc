/*
 * Runs the folder picker against a scripted shell instead of a real dialog. A test queues
 * selections and an answer, then calls Execute, which plays them through the picker's callback;
 * the shell records the dialog's description and the messages sent back, and the checks read those
 * records. The queue must therefore be filled before Execute. The picker also works through the
 * globals InitialFolder and FolderChangeHandler, which outlive a call.
 */
#include "app/workbench/folder_browser.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QWidget>

#include "platform/errors.h"
#include "support/scripted_shell.h"

namespace qv {
namespace {

using shell::ScriptedShell;
using Sent = ScriptedShell::SentMessage;

// Members are built in this order and destroyed in reverse, so the shell is installed only once it
// exists and is uninstalled before it goes. Each test gets a new fixture, and with it a new shell.
class FolderBrowserTest : public ::testing::Test {
 protected:
  // The message that opens the dialog on `folder`.
  static Sent Initial(const std::string& folder) {
    // The 1 tells the dialog that the other parameter is a path and not an item identifier.
    return {shell::BFFM_SETSELECTIONA, 1, folder};
  }

  QWidget owner_;
  ScriptedShell shell_;
  shell::ScopedShell installed_{shell_};
};

TEST_F(FolderBrowserTest, ANewPickerHasTheDefaultTitleNoFlagsAndNoFolder) {
  TFolderBrowser picker(&owner_);
  EXPECT_EQ(picker.Title(), "Select folder");
  EXPECT_TRUE(picker.BrowseFlags().Empty());
  EXPECT_EQ(picker.Folder(), "");
  EXPECT_FALSE(picker.OnChangeFolder());
  EXPECT_EQ(picker.OwnerHandle(), static_cast<shell::WindowHandle>(&owner_));
}

TEST_F(FolderBrowserTest, OnlyAWidgetCanOwnAPicker) {
  QObject not_a_widget;
  for (QObject* owner : {static_cast<QObject*>(nullptr), &not_a_widget}) {
    try {
      TFolderBrowser picker(owner);
      // Reached only if the constructor did not throw; without it a picker made for a wrong owner
      // would pass unnoticed.
      ADD_FAILURE() << "a picker was made";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "I need WinControl!!!");
    }
  }
}

TEST_F(FolderBrowserTest, FlagsMapToTheDialogFlags) {
  using F = TBrowseFlag;
  struct Case {
    TBrowseFlags flags;
    uint32_t dialog;
  };
  // The dialog's bits add up: 0x0001 for directories and 0x0004 for the status text give 0x0005,
  // and computers and printers together add 0x3000.
  const Case cases[] = {
      {{}, 0x0000},
      {{F::bfDirsOnly}, 0x0001},
      {{F::bfDirsOnly, F::bfStatusText}, 0x0005},
      {{F::bfComputersOnly, F::bfPrintersOnly, F::bfDirsOnly, F::bfStatusText}, 0x3005},
  };
  for (const Case& c : cases) {
    TFolderBrowser picker(&owner_);
    picker.SetBrowseFlags(c.flags);
    // Nothing is queued, so the dialog ends as cancelled; the flags are recorded all the same.
    picker.Execute();
    EXPECT_EQ(shell_.last_info.Flags, c.dialog) << int(c.flags.Byte());
  }
  // One byte, bit n for the member of ordinal n.
  EXPECT_EQ((TBrowseFlags{F::bfDirsOnly, F::bfStatusText}).Byte(), 0x0C);
  // The set's own byte is numbered apart from the dialog's flags: ordinals 2 and 3 give 0x04 +
  // 0x08 = 0x0C above, while the same set maps to 0x0005 for the dialog.
  EXPECT_EQ((TBrowseFlags{F::bfComputersOnly}).Byte(), 0x01);
}

TEST_F(FolderBrowserTest, ExecuteDescribesTheDialogAndOpensItOnFolder) {
  TFolderBrowser picker(&owner_);
  picker.SetTitle("Pick a database");
  picker.SetFolder("/data/testdb/");
  EXPECT_FALSE(picker.Execute());
  EXPECT_EQ(shell_.dialog_count, 1);
  EXPECT_EQ(shell_.last_info.Owner, picker.OwnerHandle());
  EXPECT_EQ(shell_.last_info.Root, nullptr);
  EXPECT_EQ(shell_.last_info.Title, "Pick a database");
  EXPECT_NE(shell_.last_info.Callback, nullptr);
  // The folder does not travel in Data; InitialFolder, checked below, holds it.
  EXPECT_EQ(shell_.last_info.Data, 0);
  EXPECT_EQ(shell_.sent, std::vector<Sent>{Initial("/data/testdb/")});
  EXPECT_EQ(shell_.selection, "/data/testdb/");
  EXPECT_EQ(InitialFolder, "/data/testdb/");
}

TEST_F(FolderBrowserTest, AnInitialFolderOfAnyLengthIsSentWhole) {
  // 603 characters, well over the 260 of the Windows MAX_PATH, so a fixed buffer of that size
  // would cut it short.
  const std::string deep =
      "/" + std::string(300, 'd') + "/" + std::string(300, 'e') + "/";
  TFolderBrowser picker(&owner_);
  picker.SetFolder(deep);
  picker.Execute();
  EXPECT_EQ(shell_.sent, std::vector<Sent>{Initial(deep)});
}

TEST_F(FolderBrowserTest, CancelKeepsFolderAndChoosingSetsIt) {
  TFolderBrowser picker(&owner_);
  picker.SetFolder("/start/");
  shell_.Cancel();
  EXPECT_FALSE(picker.Execute());
  EXPECT_EQ(picker.Folder(), "/start/");

  // The same picker runs again. The chosen path is stored as given, without a slash at its end;
  // the window adds that for its box.
  shell_.Choose("/srv/db");
  EXPECT_TRUE(picker.Execute());
  EXPECT_EQ(picker.Folder(), "/srv/db");

  // An item without a file-system path is no folder: nothing changes.
  shell_.ChooseItem({"", "Printers"});
  EXPECT_FALSE(picker.Execute());
  EXPECT_EQ(picker.Folder(), "/srv/db");
}

TEST_F(FolderBrowserTest, TheChangeHandlerDrivesOkAndTheStatusLine) {
  std::vector<std::string> told;
  TFolderBrowser picker(&owner_);
  picker.SetBrowseFlags({TBrowseFlag::bfStatusText});
  // Both reference parameters start at "no change": -1 for the OK button and an empty status text.
  // A message goes out only for a value the handler has altered.
  picker.SetOnChangeFolder(
      [&](const std::string& folder, int32_t& enabled_ok, std::string& status_text) {
        EXPECT_EQ(enabled_ok, -1);
        EXPECT_EQ(status_text, "");
        told.push_back(folder);
        if (folder == "/a") return;  // leaves both: nothing is sent
        if (folder == "/locked") enabled_ok = 0;
        if (folder == "/open") enabled_ok = 1;
        if (folder == "/open" || folder == "/note") status_text = "About " + folder;
      });
  shell_.Select("/a");
  shell_.Select("/locked");
  shell_.SelectItem({"", "Network"});  // no path: no handler, nothing sent
  shell_.Select("/open");
  shell_.Select("/note");
  shell_.Choose("/open");
  EXPECT_TRUE(picker.Execute());

  // Four selections with a path make four calls; choosing /open at the end does not call the
  // handler again.
  EXPECT_EQ(told, (std::vector<std::string>{"/a", "/locked", "/open", "/note"}));
  // In order: the opening folder, sent even when empty; nothing for /a; OK off for /locked;
  // nothing for Network; OK on and then the text for /open; only the text for /note. The status
  // message carries the enabled value as its first parameter, hence 1 for /open and the untouched
  // -1 for /note.
  const std::vector<Sent> expected = {
      Initial(""),
      {shell::BFFM_ENABLEOK, 0, intptr_t(0)},
      {shell::BFFM_ENABLEOK, 1, intptr_t(1)},
      {shell::BFFM_SETSTATUSTEXTA, 1, std::string("About /open")},
      {shell::BFFM_SETSTATUSTEXTA, -1, std::string("About /note")},
  };
  EXPECT_EQ(shell_.sent, expected);
  // /note left the button alone, so the state set by /open lasts.
  EXPECT_TRUE(shell_.ok_enabled);
  EXPECT_EQ(shell_.status_text, "About /note");
}

TEST_F(FolderBrowserTest, WithoutAHandlerASelectionSendsNothing) {
  TFolderBrowser picker(&owner_);
  picker.SetFolder("/x/");
  shell_.Select("/x/y");
  shell_.Select("/z");
  picker.Execute();
  EXPECT_EQ(shell_.sent, std::vector<Sent>{Initial("/x/")});
}

TEST_F(FolderBrowserTest, EachExecuteSetsTheSharedStateAndLeavesIt) {
  int calls = 0;
  TFolderBrowser first(&owner_);
  first.SetFolder("/one/");
  first.SetOnChangeFolder([&](const std::string&, int32_t&, std::string&) { ++calls; });
  first.Execute();
  EXPECT_EQ(InitialFolder, "/one/");
  // The handler stays in the global after Execute returns, until another picker's Execute replaces
  // it.
  EXPECT_TRUE(FolderChangeHandler);

  TFolderBrowser second(&owner_);
  second.SetFolder("/two/");
  shell_.Select("/two/sub");
  second.Execute();
  EXPECT_EQ(InitialFolder, "/two/");
  EXPECT_FALSE(FolderChangeHandler);  // the second picker has none
  // The first run had no selection queued, and /two/sub was selected under the second picker, so a
  // count above 0 would mean that the first picker's handler had been left in force.
  EXPECT_EQ(calls, 0);
}

TEST_F(FolderBrowserTest, WithoutAShellExecuteRaises) {
  shell::Shell* none = nullptr;
  shell::Shell* previous = shell::SetShell(none);
  TFolderBrowser picker(&owner_);
  EXPECT_THROW(picker.Execute(), InOutError);
  // Puts the fixture's shell back before installed_ is destroyed. EXPECT_THROW does not leave the
  // test when it fails, so this line is reached either way.
  shell::SetShell(previous);
}

}  // namespace
}  // namespace qv
