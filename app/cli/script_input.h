// Reads the script a run executes, from the file, the -e text or standard
// input that the options name. A script file (standard input included) is
// read as the workbench loads a query file into a tab: CR LF, LF and a CR
// alone each end a line, and every line, the last one too, is run ended by
// CR LF. So a script runs the same in both programs whatever its line
// ends. The -e text is taken as it stands. No encoding is changed here.
//
// A script file must be a regular file (see input_file.h); standard input
// ("-" or no script) is read whatever it is. Either holds at most the
// --max-input limit, 64 MiB unless raised; a longer one is not run.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/cli/run_options.h"

namespace qv::app {

// A script that cannot be read; the text names the file and the reason.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every line of `bytes` (ended by CR LF, LF, a CR alone, or the end)
// followed by CR LF.
std::string LinesAsLoaded(const std::string& bytes);

// The script file's lines as LinesAsLoaded gives them. Raises ScriptError
// when it cannot be read (missing, no permission, a folder, no regular
// file, more than `limit` bytes), CancelledError when the run is asked to
// stop.
std::string ReadScriptFile(const std::string& path, size_t limit);

// The script of `options`; `in` (standard input) is read to its end for
// ScriptSource::kStdin.
std::string ReadScript(const RunOptions& options, std::FILE* in);

}  // namespace qv::app
