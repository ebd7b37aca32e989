// The programs' own folder: where the window and the runner keep the query
// files sql/, the default database data/testdb/ and the log quorvane.log.
//
// A program run from a build tree or from an unpacked portable copy finds
// data/ and sql/ beside its executable and keeps its files there. An
// installed program (its executable in a system folder the user cannot
// write) keeps them in the per-user folder $XDG_DATA_HOME/quorvane/
// (~/.local/share/quorvane/ when XDG_DATA_HOME is unset or not absolute),
// which the first start fills with copies of the installed samples from
// ../share/quorvane/samples/ beside the executable's folder. The samples
// have a folder of their own so that a program installed into ~/.local
// never works on them, nor has a reinstall overwrite the user's copies.
#pragma once

#include <string>

namespace qv {

// The sample units a per-user folder is seeded with, relative to it.
inline constexpr const char* kSampleUnits[] = {"data/testdb", "sql"};

// The programs' own folder, ending in "/". A folder given to
// SetExecutableFolder is answered as it stands; otherwise the folder is
// found (and the per-user one seeded) once per process.
std::string ProgramFolder();

// The rule itself. `exe_folder` ends in "/"; `data_home` and `home` are
// the values of XDG_DATA_HOME and HOME (empty when unset). Returns
// `exe_folder` when it holds the folders data/ and sql/; otherwise the
// per-user folder, which it creates (0700) and seeds, or `exe_folder` when
// neither variable names a folder.
std::string FindProgramFolder(const std::string& exe_folder, const std::string& data_home,
                              const std::string& home);

// Copies each unit of kSampleUnits that `samples` holds into `folder`
// (both ending in "/") when `folder` has no entry of that name yet. What
// is there already is never touched, so a user's changed query or dropped
// table stays as the user left it. A unit is copied into a hidden scratch
// folder first and then renamed into place, so a start cut short leaves no
// half-filled unit that would pass for the user's own. Failures are
// silent: the program then meets the missing files as it would anywhere.
void SeedProgramFolder(const std::string& folder, const std::string& samples);

}  // namespace qv
