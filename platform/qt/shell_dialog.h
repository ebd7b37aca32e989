// The folder dialog of the window: a Qt file dialog (not the desktop's own)
// that picks directories. Changes of selection reach the browse callback;
// BFFM_ENABLEOK enables or disables its accept button, BFFM_SETSTATUSTEXTA
// sets a status label under the file view (shown with BIF_STATUSTEXT), and
// BIF_RETURNONLYFSDIRS shows directories only. BIF_BROWSEFORCOMPUTER and
// BIF_BROWSEFORPRINTER have no meaning here and are ignored.
//
// Object names, for tests: the dialog "ShellFolderDialog", the label
// "StatusText".
#pragma once

#include "platform/shell_browse.h"

namespace qv {

class QtShell : public shell::Shell {
 public:
  shell::PItemIdList BrowseForFolder(const shell::TBrowseInfo& info) override;
};

// Makes a process-wide QtShell the installed shell.
void InstallQtShell();

}  // namespace qv
