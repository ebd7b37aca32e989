// Reads the script a run executes, from the file, the -e text or standard
// input that the options name. The bytes are passed on unchanged: scripts
// are 8-bit text and their line ends are the tokenizer's business.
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

// The bytes of the script file. Raises ScriptError when it cannot be read
// (missing, no permission, a folder).
std::string ReadScriptFile(const std::string& path);

// The script of `options`; `in` (standard input) is read to its end for
// ScriptSource::kStdin.
std::string ReadScript(const RunOptions& options, std::FILE* in);

}  // namespace qv::app
