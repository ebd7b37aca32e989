// Where the shell gets its lines: a line editor with history on the
// terminal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // What Tab offers for the line being typed and the byte offset of the
  // cursor in it: the words that may stand in place of the line's bytes
  // [begin, cursor).
  struct Completions {
    std::size_t begin = 0;
    std::vector<std::string> words;
  };
  using Completer =
      std::function<Completions(const std::string& line, std::size_t cursor)>;
  // Tab completes with `completer` from now on; a source that cannot
  // complete ignores it.
  virtual void SetCompleter(Completer completer) { (void)completer; }
};

// Line editing and history on the terminal `in`, with the prompt and the
// echo on `out`. Tab completes: one word that fits is put in whole, with a
// blank after it; several put in what they have in common, or, when that
// adds nothing, are listed below the line. History is kept in `history_file` (its folder
// is made when missing), and the runs in the run history "runs" beside it; empty keeps
// neither.
std::unique_ptr<LineSource> MakeLineEditor(std::FILE* in, std::FILE* out,
                                           const std::string& history_file);

// The shell's history file: $XDG_STATE_HOME/quorvane/history, or
// ~/.local/state/quorvane/history when XDG_STATE_HOME is not set (or not
// an absolute path); empty when neither can be found.
std::string HistoryFile();

}  // namespace qv::app
