// Command line of the quorvane runner: the database folder, the output
// format, whether to show the log, and where the script comes from. Bad
// arguments raise UsageError, whose text says what is wrong; the caller
// prints it with the usage line and exits with status 2.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::app {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What --max-input is unless given: the most a script, and a value of a
// CSV file to import, may hold, in MiB.
inline constexpr size_t kDefaultMaxInputMiB = 64;

// How records are printed (--format, the shell's .mode). The first three
// are the formats .format names too.
enum class OutputFormat { kTable, kCsv, kJson, kList, kLine, kTabs, kMarkdown, kBox };

// The names, as --format and .mode take them, in the order of the enum.
inline constexpr const char* kFormatNames = "table|csv|json|list|line|tabs|markdown|box";
// The format of a name, or false for an unknown one.
bool FormatByName(const std::string& name, OutputFormat& format);
const char* FormatName(OutputFormat format);

// --merge BASE OURS THEIRS, --diff OLD NEW (or the seven arguments of a
// diff driver), --export-file PATH and --git-setup [FOLDER].
enum class TableTool { kNone, kMerge, kDiff, kExportFile, kGitSetup };

enum class ScriptSource {
  kStdin,  // no script argument, or SCRIPT_FILE "-"
  kFile,   // SCRIPT_FILE
  kText,   // -e / --execute
};

struct RunOptions {
  std::string database;  // folder, always ending in "/"
  OutputFormat format = OutputFormat::kTable;
  bool show_log = false;
  ScriptSource source = ScriptSource::kStdin;
  std::string script_file;  // for kFile
  std::string script_text;  // for kText
  // A script was named (a file, "-" or -e). Without one, a terminal on
  // standard input gets the interactive shell.
  bool script_named = false;
  // Bytes as they are, with no conversion from and to the terminal's UTF-8.
  bool raw = false;
  // After each run, a line on standard error telling what it did.
  bool stats = false;
  // Scripts run as full SQL: SQLite's, read-only (app/cli/full_run.h).
  bool full = false;
  // --import CSV_FILE --table NAME [--types LIST], or --export NAME.
  std::string import_file;
  std::string import_table;
  std::string import_types;  // comma list, one type per field; empty: all string
  std::string export_table;
  // How long a change waits for the folder's lock (--wait), in seconds.
  double wait_seconds = 10;
  // The most bytes a script, and a value of an imported CSV file, may
  // hold (--max-input, given in MiB).
  size_t max_input = kDefaultMaxInputMiB << 20;
  // --header / --no-header: whether csv, list and tabs print the names
  // as their first row; --separator: list mode's column separator.
  bool headers = true;
  std::string separator = "|";
  // Start-up: -cmd COMMAND (each run, in order, before the first prompt or
  // the script), -init FILE (read instead of the default init file), and
  // -batch / -interactive to force the script or the shell.
  std::vector<std::string> commands;
  std::string init_file;
  bool batch = false;
  bool interactive = false;
  bool help = false;
  bool version = false;
  // The commands on table files and version control (app/cli/table_tools.h):
  // which one, the files it was given, and --path NAME for its messages.
  TableTool tool = TableTool::kNone;
  std::vector<std::string> tool_files;
  std::string tool_path;
  bool database_given = false;  // --db was given
};

inline constexpr const char* kUsage =
    "usage: quorvane [--db FOLDER] [--format FORMAT] [--[no-]header] [--separator SEP]\n"
    "                [--log] [--stats] [--raw] [--wait SECONDS] [--max-input MIB] "
    "[--full]\n"
    "                [-cmd COMMAND]... [-init FILE] [-batch | -interactive]\n"
    "                [SCRIPT_FILE | -e SQL | --import CSV_FILE --table NAME [--types "
    "LIST]\n"
    "                 | --export NAME]\n"
    "       quorvane --merge BASE OURS THEIRS [--path NAME] | --diff OLD NEW\n"
    "                | --export-file PATH | --git-setup [FOLDER]";

// The --help text, the usage line first.
extern const char* const kHelp;

// Reads the arguments after the program name. Without --db the folder is
// `exe_folder` + "data/testdb/"; a folder without a trailing "/" gets one.
// Long options take their value as the next argument or after "=";
// "--" ends the options, so that a SCRIPT_FILE may begin with "-".
RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::string& exe_folder);
// The same with the folder asked of `exe_folder` only when the default
// folder is needed: never for --help, --version or a usage error.
RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::function<std::string()>& exe_folder);

}  // namespace qv::app
