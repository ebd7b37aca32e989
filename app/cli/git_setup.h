// --git-setup and the shell's .git-setup: makes the git work tree that
// holds a database folder merge and show its tables record by record.
// In the folder, .gitattributes sends the table files through the merge
// and diff drivers named "quorvane" and .gitignore leaves out the
// backups, the lock file and scratch files; the repository's own config
// gets the drivers' commands, which run this program by its absolute
// path. Only what is missing is added, so a second run changes nothing.
// git is run with its arguments as they are, never through a shell.
#pragma once

#include <ostream>
#include <string>

namespace qv::app {

// The lines the set-up puts into the folder's .gitattributes and
// .gitignore, and the config entries (name, value) for `program`.
inline constexpr const char* kGitAttributesLine = "*.xml merge=quorvane diff=quorvane";

// `text` as one word of a shell command line, in single quotes: git runs
// a driver's command through the shell.
std::string ShellWord(const std::string& text);

// Sets up the work tree holding `folder` for `program` (an absolute path),
// telling on `out` what it added. Returns 0, or 2 after a message on `err`
// when `folder` is in no git work tree or a file cannot be written.
int GitSetup(const std::string& folder, const std::string& program, std::ostream& out,
             std::ostream& err);

// The absolute path of the running program.
std::string RunningProgram();

}  // namespace qv::app
