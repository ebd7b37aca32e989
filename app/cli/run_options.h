// Command line of quorvane-run: which database folder to use and which
// script to run. Bad arguments raise UsageError, whose text says what is
// wrong; the caller prints it with the usage line and exits with code 2.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace qv::app {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunOptions {
  std::string database;     // folder, always ending in "/"
  std::string script_file;  // empty when the script was given with -e
  std::string script_text;  // the -e text
  bool inline_script = false;
  bool help = false;
};

inline constexpr const char* kUsage =
    "usage: quorvane-run [--db FOLDER] [SCRIPT_FILE | -e \"SQL\"]";

// Reads the arguments after the program name. Without --db the folder is
// `exe_folder` + "data/testdb/"; without a script the file is `exe_folder`
// + "sql/query0.sql". A folder without a trailing "/" gets one.
RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::string& exe_folder);

// The bytes of the script file, unchanged. Raises UsageError naming the
// file and the reason when it cannot be read.
std::string ReadScriptFile(const std::string& path);

}  // namespace qv::app
