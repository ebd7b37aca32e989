/*
 * Keeps the window's keys in one table, in the order they are shown, and renders that table as
 * text. Entries that carry an action can be bound from the table by whoever reads it; the rest are
 * there to be read by the user only.
 */
#include "app/workbench/key_list.h"

#include <QStringList>

namespace qv::app {

const std::vector<KeyEntry>& KeyList() {
  // Built at the first call and kept until the program ends, so references to it stay valid. An
  // entry written with two fields gets kNone from KeyEntry's default. One with an action must name
  // a single key that QKeySequence can read: a comma, as in "Tab, Shift+Tab", would be taken as
  // keys pressed one after the other.
  static const std::vector<KeyEntry> keys = {
      {"F5", "Run the active tab (also Ctrl+Return, and Enter where no part takes it)"},
      {"Ctrl+Shift+Return", "Run the selected text"},
      {"Ctrl+Alt+Return", "Run the tab, or its selection, as full SQL (read only)"},
      {"Ctrl+S", "Save tabs"},
      {"Ctrl+T", "New tab", KeyAction::kNewTab},
      {"Ctrl+Alt+Z", "Undo: put back the table the last change replaced",
       KeyAction::kUndo},
      {"Ctrl+O", "Browse for the database folder", KeyAction::kBrowse},
      {"Ctrl+L", "Go to the database folder box", KeyAction::kFolderBox},
      {"Ctrl+PgDown", "Next query tab", KeyAction::kNextTab},
      {"Ctrl+PgUp", "Previous query tab", KeyAction::kPreviousTab},
      {"F6", "Next of schema pane (when shown), folder box, query tab, grid and log pane",
       KeyAction::kNextPart},
      {"Shift+F6",
       "Previous of schema pane (when shown), folder box, query tab, grid and log pane",
       KeyAction::kPreviousPart},
      {"Tab, Shift+Tab", "Next and previous part; in the grid, next and previous cell"},
      {"Ctrl+Tab, Ctrl+Shift+Tab", "Leave the grid for the next or previous part"},
      {"F4", "Show or hide the schema pane"},
      {"Enter",
       "In the schema pane: put the name into the tab (a double click does too)"},
      {"Ctrl+Space",
       "In a query tab: complete the word (the list also opens after two "
       "letters of a word)"},
      {"Ctrl+F", "Find in the active tab", KeyAction::kFind},
      {"F3", "Find the next place", KeyAction::kFindNext},
      {"Shift+F3", "Find the previous place", KeyAction::kFindPrevious},
      {"Ctrl+H", "Replace in the active tab", KeyAction::kReplace},
      {"Ctrl+G", "Go to a line of the active tab", KeyAction::kGoToLine},
      {"Ctrl+R", "History of runs: put a past script into a new tab",
       KeyAction::kHistory},
      {"Ctrl+C", "In the grid: copy the selected cells"},
      {"Ctrl+A", "In the grid: select every cell"},
      {"Shift+F10",
       "The focused part's menu: recent folders on Browse; History, Find, "
       "Replace, Go to line and Keys on a query tab"},
      {"Alt+letter", "In a dialog: press the button whose letter is underlined"},
      {"F1", "This list of keys", KeyAction::kKeys},
  };
  return keys;
}

// The text relies on no entry holding a tab or a line break itself. The last line has no line
// break after it.
QString KeyListText() {
  QStringList lines;
  for (const KeyEntry& key : KeyList()) lines << key.keys + "\t" + key.what;
  return lines.join('\n');
}

}  // namespace qv::app
