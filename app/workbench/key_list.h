// Every key of the window, for the Keys list: what to press and what it
// does. The keys the window's tools bind are taken from here, so the list
// names exactly what is bound; the others are bound where their parts are
// made (Run's, Save tabs', the grid's, the schema pane's).
#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

namespace qv::app {

// What a key of the window's tools does.
enum class KeyAction {
  kNone,  // bound elsewhere; listed only
  kNewTab,
  kUndo,
  kBrowse,
  kFolderBox,
  kNextTab,
  kPreviousTab,
  kNextPart,
  kPreviousPart,
  kFind,
  kFindNext,
  kFindPrevious,
  kReplace,
  kGoToLine,
  kHistory,
  kKeys,
};

struct KeyEntry {
  QString keys;  // as shown, in QKeySequence's portable form where bound
  QString what;
  KeyAction action = KeyAction::kNone;
};

const std::vector<KeyEntry>& KeyList();

// The list as plain text, one key a line: the keys, a tab, what they do.
QString KeyListText();

}  // namespace qv::app
