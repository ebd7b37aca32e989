// The shell's dot commands, as one table: each command's name, the form
// of its arguments, its line of .help and what it does. The shell, -cmd
// and the init file run them through RunDotCommand; .help and the manual
// are made from the same table, so they never name different commands.
#pragma once

#include <string>
#include <vector>

#include "app/cli/session.h"

namespace qv::app {

enum class CommandStatus { kOk, kFailed, kQuit };

// Runs the dot command `line` (its first non-blank character is "."). A
// wrong use prints "usage: ..." on standard error and fails.
CommandStatus RunDotCommand(Session& session, const std::string& line);

// The text .help prints.
std::string DotCommandHelp();

// Every command's name (".tables", ...), in the order .help lists them.
std::vector<std::string> DotCommandNames();

}  // namespace qv::app
