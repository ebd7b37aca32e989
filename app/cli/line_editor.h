// Where the shell gets its lines: a line editor with history on the
// terminal.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/common/run_history.h"

namespace qv::app {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, without its line end (an entry recalled from history
  // may hold several lines, joined by LF). Empty at the end of the input.
  // `interrupted` is set when Ctrl+C abandoned the line being typed.
  virtual std::optional<std::string> ReadLine(const std::string& prompt,
                                              bool& interrupted) = 0;
  // Remembers a whole entry for recalling later.
  virtual void AddHistory(const std::string& entry) = 0;
  // Keeps a run the shell made in the run history; a source without one
  // keeps nothing.
  virtual void KeepRun(const RunRecord&) {}
};

// Line editing and history on the terminal `in`, with the prompt and the
// echo on `out`. History is kept in `history_file` (its folder is made
// when missing), and the runs in the run history "runs" beside it; empty
// keeps neither.
std::unique_ptr<LineSource> MakeLineEditor(std::FILE* in, std::FILE* out,
                                           const std::string& history_file);

// The shell's history file: $XDG_STATE_HOME/quorvane/history, or
// ~/.local/state/quorvane/history when XDG_STATE_HOME is not set (or not
// an absolute path); empty when neither can be found.
std::string HistoryFile();

}  // namespace qv::app
