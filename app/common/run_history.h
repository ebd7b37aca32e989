// The run history both programs keep: every run of the window and every
// entry the shell runs, with its folder, time, outcome and record count,
// one line per run in $XDG_STATE_HOME/quorvane/runs (or
// ~/.local/state/quorvane/runs). The window lists it and puts a past
// script into a new tab; the shell's own line history is a file of its own.
//
// Several programs append at once: a run is one write(2) to the file
// opened with O_APPEND, under the file's advisory lock, so lines never
// interleave. The file never goes through a symbolic link (O_NOFOLLOW)
// and must be a regular file of the user's. Once it grows beyond its
// bound, the appender that crossed it rewrites it with its newest runs,
// through a scratch file renamed over it; an appender that waited for the
// lock meanwhile finds the new file and appends there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

struct RunRecord {
  int64_t time = 0;  // seconds since 1970-01-01 UTC
  // "window" or "shell", with " full SQL" after it for a full-SQL read.
  std::string source;
  std::string folder;    // the database folder, as given
  std::string outcome;   // "ok", or what went wrong (LastError, "interrupted")
  int64_t records = -1;  // records of the result; -1 when it has no fields
  std::string text;      // the script as run, the engine's 8-bit text
};

// The file grows to this size before its oldest runs go; what is kept is
// at most half of it. A run whose line alone would take more than a
// quarter of it is not kept.
inline constexpr size_t kRunHistoryBytes = size_t(1) << 20;

// $XDG_STATE_HOME/quorvane/ (when it is an absolute path), else
// ~/.local/state/quorvane/; empty when no home folder can be found.
std::string StateFolder();
// StateFolder() + "runs"; empty when there is no state folder.
std::string RunHistoryFile();

// The line a run is kept as, without its LF: "run1", the time, the
// source, the records, the outcome, the folder and the text, joined by
// tabs, with backslash, tab, CR and LF written as \\, \t, \r and \n.
std::string RunLine(const RunRecord& run);
// Reads a line RunLine wrote; nothing for anything else.
std::optional<RunRecord> ParseRunLine(std::string_view line);

// Appends `run` to `file`, making its folder (for the user only) when
// missing; keeps the file within `bound` bytes as described above. False
// when the run was not kept: no file, a link or other non-regular file at
// the name, a run too long for the bound, or a failing write.
bool AppendRun(const std::string& file, const RunRecord& run,
               size_t bound = kRunHistoryBytes);
// Every run `file` holds, oldest first; lines that are not runs (a run cut
// short by a crash) are passed over. Empty when the file is missing.
std::vector<RunRecord> ReadRuns(const std::string& file);

}  // namespace qv::app
