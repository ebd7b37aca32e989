/*
 * Turns the command line into a RunOptions, or throws UsageError at the first fault found. A loop
 * takes the arguments in order through ArgReader, stores option values, and sets aside arguments
 * that are no options as operands. Only after the loop is it known whether a table tool was asked
 * for, so only then do operands become its files or the script. The checks of which options go
 * together come last, which makes them independent of the order on the command line.
 */
#include "app/cli/run_options.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace qv::app {

// Written by hand, apart from the parser: an option, default or format changed below has to be
// changed here as well.
const char* const kHelp =
    "usage: quorvane [--db FOLDER] [--format FORMAT] [--[no-]header] [--separator SEP]\n"
    "                [--log] [--stats] [--raw] [--wait SECONDS] [--max-input MIB] "
    "[--full]\n"
    "                [-cmd COMMAND]... [-init FILE] [-batch | -interactive]\n"
    "                [SCRIPT_FILE | -e SQL | --import CSV_FILE --table NAME [--types "
    "LIST]\n"
    "                 | --export NAME]\n"
    "       quorvane --merge BASE OURS THEIRS [--path NAME] | --diff OLD NEW\n"
    "                | --export-file PATH | --git-setup [FOLDER]\n"
    "\n"
    "Runs an SQL script against a database folder and prints the records of its\n"
    "result. With no script and a terminal on standard input, starts an\n"
    "interactive shell (type .help there).\n"
    "\n"
    "  SCRIPT_FILE        the script to run; \"-\" or none reads standard input\n"
    "  -e, --execute SQL  run the text SQL instead of a script file\n"
    "  --full             run the script as full SQL (SQLite's), read-only, over\n"
    "                     the folder's tables: JOIN, GROUP BY, aggregates, LIMIT\n"
    "  --db FOLDER        the database folder (default: data/testdb/ in the\n"
    "                     programs' own folder)\n"
    "  --format FORMAT    table (the default), csv, json, list, line, tabs,\n"
    "                     markdown or box\n"
    "  --header, --no-header  whether csv, list and tabs begin with the names\n"
    "                     (default: they do)\n"
    "  --separator SEP    what separates the values in list format (default: |)\n"
    "  --log              print the log, newest line first, on standard error\n"
    "  --stats            after the run, print on standard error how many records\n"
    "                     it shows, added, removed and changed, and how long it took\n"
    "  --raw              pass bytes as they are; otherwise, under a UTF-8 locale,\n"
    "                     scripts are read as UTF-8 and stored as Latin-1, and\n"
    "                     output is printed as UTF-8\n"
    "  --import CSV_FILE  add the records of a CSV file (first row: the field\n"
    "                     names) to the table --table NAME, creating it when it\n"
    "                     does not exist\n"
    "  --types LIST       with --import, the field types of a new table, comma\n"
    "                     separated (autoinc, integer, float, string, datetime)\n"
    "  --export NAME      print every record of the table NAME\n"
    "  --merge BASE OURS THEIRS\n"
    "                     merge two versions of a table file record by record\n"
    "                     into OURS (a merge driver for git: %O %A %B); exit 1\n"
    "                     when conflicts are left marked in it\n"
    "  --path NAME        with --merge, the table's name in messages (git's %P)\n"
    "  --diff OLD NEW     the records and fields that differ between two table\n"
    "                     files; exit 1 when they differ (with git's seven\n"
    "                     arguments, a diff driver that exits 0)\n"
    "  --export-file PATH print every record of the table file PATH\n"
    "  --git-setup [FOLDER]\n"
    "                     set up the git work tree holding FOLDER (default: --db,\n"
    "                     else the current folder) to merge and diff its tables\n"
    "  --wait SECONDS     how long the run's changes wait, in all, while another\n"
    "                     program changes the folder (default: 10); then a change\n"
    "                     fails\n"
    "  --max-input MIB    the most a script, and each value of a CSV file to import,\n"
    "                     may hold, in MiB (default: 64); a longer one fails the run\n"
    "  -cmd COMMAND       run COMMAND (a dot command or SQL) before the first\n"
    "                     prompt or the script; may be given more than once\n"
    "  -init FILE         read FILE at the start instead of the init file\n"
    "                     $XDG_CONFIG_HOME/quorvane/quorvanerc\n"
    "  -batch             read standard input as a script, even from a terminal\n"
    "  -interactive       start the shell, even when standard input is no terminal\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "Ctrl+C stops a run: a change being made leaves its table as it was, and the\n"
    "rest of the script does not run.\n"
    "\n"
    "Exit status: 0 when the run reported no error; 1 when it did, with the error\n"
    "as the last line on standard error; 2 for a usage error, a script file that\n"
    "cannot be read, a database folder that cannot be opened, or a result that\n"
    "cannot be opened (such as one with repeated column names); 130 when Ctrl+C\n"
    "stopped the run. --merge exits 1 when conflicts are left, --diff when the\n"
    "tables differ, and both 2 when a file cannot be read or is no table.\n";

namespace {

// Paired by position with kFormatWords: entry i here has its word at entry i there. Both lookups
// run to the size of this array, so a format added here without a word at the same place would
// read past the end of the words or give a wrong name.
constexpr OutputFormat kFormats[] = {OutputFormat::kTable,    OutputFormat::kCsv,
                                     OutputFormat::kJson,     OutputFormat::kList,
                                     OutputFormat::kLine,     OutputFormat::kTabs,
                                     OutputFormat::kMarkdown, OutputFormat::kBox};
constexpr const char* kFormatWords[] = {"table", "csv",  "json",     "list",
                                        "line",  "tabs", "markdown", "box"};

}  // namespace

// Compares exactly, so "CSV" is not found. When the result is false, `format` is left as it was,
// and the caller must not read it unless it had set it.
bool FormatByName(const std::string& name, OutputFormat& format) {
  for (size_t i = 0; i < std::size(kFormats); ++i)
    if (name == kFormatWords[i]) {
      format = kFormats[i];
      return true;
    }
  return false;
}

const char* FormatName(OutputFormat format) {
  for (size_t i = 0; i < std::size(kFormats); ++i)
    if (format == kFormats[i]) return kFormatWords[i];
  // Reached for a value missing from kFormats; the word is that of the default format.
  return "table";
}

namespace {

// A number of seconds, 0 or more, fractions allowed.
double ParseWait(const std::string& text) {
  size_t used = 0;
  double seconds = -1;
  try {
    // stod stops at the first character that does not fit and tells in `used` how far it came.
    // "2.5" uses all 3 characters and passes; "2s" uses 1 of 2 and is refused below. Text without
    // a number throws, which leaves `used` at 0.
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Written as !(seconds >= 0) because "nan" is a number to stod and compares false with
  // everything; a test for seconds < 0 would let it through. The upper bound also refuses "inf".
  if (used == 0 || used != text.size() || !(seconds >= 0) || seconds > 1e6)
    throw UsageError("--wait needs a number of seconds, not '" + text + "'");
  return seconds;
}

// A whole number of MiB, 1 or more, whose bytes a size_t holds.
size_t ParseMaxInput(const std::string& text) {
  size_t used = 0;
  unsigned long long mib = 0;
  try {
    // The first character must be a digit because stoull would also take blanks and a sign, and
    // turns "-1" into a huge positive number. Text that begins otherwise is not read at all, so
    // `used` stays 0 and the check below refuses it.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') mib = std::stoull(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The bound is checked before the shift by 20, which could otherwise lose high bits. Shifting by
  // 21 here keeps the byte count below half of what a size_t holds. As an example, "64" becomes
  // 67108864 bytes.
  if (used == 0 || used != text.size() || mib == 0 || mib > (SIZE_MAX >> 21))
    throw UsageError("--max-input needs a whole number of MiB, 1 or more, not '" + text +
                     "'");
  return static_cast<size_t>(mib) << 20;
}

OutputFormat ParseFormat(const std::string& name) {
  // Needs no first value: it is read only when FormatByName has set it.
  OutputFormat format;
  if (FormatByName(name, format)) return format;
  throw UsageError("unknown format '" + name +
                   "' (use table, csv, json, list, line, tabs, markdown or box)");
}

// Hands out the arguments one by one, and the values of options.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}

  bool Done() const { return next_ >= args_.size(); }
  // Does not check for the end, so Done must have been asked first, as both the parse loop and
  // Value do.
  const std::string& Take() { return args_[next_++]; }

  // The value of option `name`: the text after "=" in `inline_value`, or
  // else the next argument, taken whole even when it begins with "-".
  std::string Value(const std::string& name,
                    const std::optional<std::string>& inline_value) {
    // An empty text after "=" counts as a value: "--separator=" gives an empty separator and does
    // not take the next argument. Options that cannot do with an empty value refuse it themselves.
    if (inline_value) return *inline_value;
    if (Done()) throw UsageError(name + " needs a value");
    return Take();
  }

 private:
  // A reference, so the vector of arguments must outlive the reader.
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

}  // namespace

// Expects exe_folder to give a folder ending in "/", since the default path is appended to it
// directly. Asking for help or the version does not end the parse: a fault elsewhere on the
// command line still throws.
RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::function<std::string()>& exe_folder) {
  RunOptions options;
  // These flags stand for options whose stored value cannot show that they were given: "--format
  // table" names the default, and the list after --types may be empty.
  bool have_db = false;
  bool have_format = false;
  bool have_script = false;
  bool have_types = false;
  bool options_ended = false;

  // Used for -e during the loop and for operands after it, so -e together with a script file is
  // refused whichever comes first. Standard input has no text to store; its source alone tells it.
  auto set_script = [&](ScriptSource source, const std::string& value) {
    if (have_script) throw UsageError("more than one script given");
    have_script = true;
    options.script_named = true;
    options.source = source;
    if (source == ScriptSource::kFile) options.script_file = value;
    if (source == ScriptSource::kText) options.script_text = value;
  };

  // Arguments that are no options: the script file, or a table tool's
  // files, told apart once every option is known.
  std::vector<std::string> operands;
  // A different tool is refused first, so what gets to the second check is the same tool again.
  // The message names the later of the two options.
  auto set_tool = [&](TableTool tool, const std::string& name) {
    if (options.tool != TableTool::kNone && options.tool != tool)
      throw UsageError(name + " goes with no other command");
    if (options.tool == tool) throw UsageError(name + " given twice");
    options.tool = tool;
  };

  ArgReader reader(args);
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    // A lone "-" and an empty argument are operands too; what they mean is settled after the loop.
    // Once "--" was seen, everything is an operand, so "-- -x.sql" names the file "-x.sql".
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // "--name=value" carries its value; short options never do.
    std::string name = arg;
    std::optional<std::string> inline_value;
    const size_t eq = arg.find('=');
    // Splits at the first "=", so "--db=a=b" is the option --db with the value "a=b". A short form
    // such as "-e=x" stays whole and ends as an unknown option.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    // Refuses "--log=1" instead of dropping the "1" unseen. Every option without a value has to
    // call this, since nothing else looks at an inline value left over.
    auto no_value = [&] {
      if (inline_value) throw UsageError(name + " takes no value");
    };

    if (name == "--db") {
      if (have_db) throw UsageError("--db given twice");
      std::string folder = reader.Value(name, inline_value);
      // An empty folder would become "/" once the separator is added.
      if (folder.empty()) throw UsageError("--db needs a folder name");
      // Ends the folder in "/" so that a file name can be put straight after it: "data" becomes
      // "data/", and "data/" stays.
      if (folder.back() != '/') folder += '/';
      options.database = folder;
      have_db = true;
    } else if (name == "--format") {
      if (have_format) throw UsageError("--format given twice");
      options.format = ParseFormat(reader.Value(name, inline_value));
      have_format = true;
    } else if (name == "-e" || name == "--execute") {
      set_script(ScriptSource::kText, reader.Value(name, inline_value));
    } else if (name == "--wait") {
      // Not checked for being given twice: the last --wait counts, as it does for --max-input,
      // --separator and the header options.
      options.wait_seconds = ParseWait(reader.Value(name, inline_value));
    } else if (name == "--max-input") {
      options.max_input = ParseMaxInput(reader.Value(name, inline_value));
    } else if (name == "--log") {
      no_value();
      options.show_log = true;
    } else if (name == "--raw") {
      no_value();
      options.raw = true;
    } else if (name == "--stats") {
      no_value();
      options.stats = true;
    } else if (name == "--full") {
      no_value();
      options.full = true;
    } else if (name == "--import") {
      // The stored name doubles as the sign that the option was given. That works because an empty
      // name is refused right after it is read; --table, --export and -init rely on the same.
      if (!options.import_file.empty()) throw UsageError("--import given twice");
      options.import_file = reader.Value(name, inline_value);
      if (options.import_file.empty()) throw UsageError("--import needs a file name");
    } else if (name == "--table") {
      if (!options.import_table.empty()) throw UsageError("--table given twice");
      options.import_table = reader.Value(name, inline_value);
      if (options.import_table.empty()) throw UsageError("--table needs a table name");
    } else if (name == "--types") {
      if (have_types) throw UsageError("--types given twice");
      options.import_types = reader.Value(name, inline_value);
      have_types = true;
    } else if (name == "--export") {
      if (!options.export_table.empty()) throw UsageError("--export given twice");
      options.export_table = reader.Value(name, inline_value);
      if (options.export_table.empty()) throw UsageError("--export needs a table name");
    } else if (name == "--header" || name == "--no-header") {
      no_value();
      options.headers = name == "--header";
    } else if (name == "--separator") {
      options.separator = reader.Value(name, inline_value);
    } else if (name == "-cmd" || name == "--cmd") {
      // Repeated commands add up, in the order given.
      options.commands.push_back(reader.Value(name, inline_value));
    } else if (name == "-init" || name == "--init") {
      if (!options.init_file.empty()) throw UsageError(name + " given twice");
      options.init_file = reader.Value(name, inline_value);
      if (options.init_file.empty()) throw UsageError(name + " needs a file name");
    } else if (name == "-batch" || name == "--batch") {
      no_value();
      options.batch = true;
    } else if (name == "-interactive" || name == "--interactive") {
      no_value();
      options.interactive = true;
    } else if (name == "--merge" || name == "--diff" || name == "--export-file" ||
               name == "--git-setup") {
      // The files of a tool are not read as its value but come from the operands, so other options
      // may stand between them.
      no_value();
      set_tool(name == "--merge"         ? TableTool::kMerge
               : name == "--diff"        ? TableTool::kDiff
               : name == "--export-file" ? TableTool::kExportFile
                                         : TableTool::kGitSetup,
               name);
    } else if (name == "--path") {
      if (!options.tool_path.empty()) throw UsageError("--path given twice");
      options.tool_path = reader.Value(name, inline_value);
    } else if (name == "-h" || name == "--help") {
      no_value();
      options.help = true;
    } else if (name == "--version") {
      no_value();
      options.version = true;
    } else {
      throw UsageError("unknown option " + name);
    }
  }
  // With a tool, the operands are its files and set_script is not called for them. A "-" among
  // them therefore stays a plain name and does not mean standard input.
  if (options.tool != TableTool::kNone) {
    if (have_script || !options.import_file.empty() || !options.export_table.empty() ||
        options.full)
      throw UsageError(
          "a table file command takes no script, --import, --export or --full");
    for (const std::string& file : operands)
      if (file.empty()) throw UsageError("empty file name");
    const size_t n = operands.size();
    switch (options.tool) {
      case TableTool::kMerge:
        if (n != 3) throw UsageError("--merge needs three files: BASE OURS THEIRS");
        break;
      case TableTool::kDiff:
        // Seven is the number of arguments git gives an external diff program: the path, then
        // file, hash and mode of the old side and of the new. Counts between two and seven fit
        // neither use.
        if (n != 2 && n != 7) throw UsageError("--diff needs two files: OLD NEW");
        break;
      case TableTool::kExportFile:
        if (n != 1) throw UsageError("--export-file needs one table file");
        break;
      // set_tool stores four tools and three have cases above, so this is --git-setup, which may
      // also come without a folder.
      default:
        if (n > 1) throw UsageError("--git-setup takes at most one folder");
    }
    options.tool_files = operands;
  } else {
    if (!options.tool_path.empty()) throw UsageError("--path goes with --merge");
    for (const std::string& arg : operands) {
      if (arg.empty()) throw UsageError("empty script file name");
      // Going through set_script makes a second operand fail: "a.sql b.sql" ends with "more than
      // one script given".
      set_script(arg == "-" ? ScriptSource::kStdin : ScriptSource::kFile, arg);
    }
  }
  // Kept apart because the default folder is filled in further down, after which options.database
  // no longer tells whether the user named it.
  options.database_given = have_db;
  const bool importing = !options.import_file.empty();
  const bool exporting = !options.export_table.empty();
  // An import needs both its file and its table, and each without the other is refused. These
  // checks wait until here because the two options may come in either order.
  if (importing && options.import_table.empty())
    throw UsageError("--import needs --table NAME");
  if (!importing && !options.import_table.empty())
    throw UsageError("--table goes with --import");
  // Asks the flag and not the list, so an empty --types without --import is refused too.
  if (!importing && have_types) throw UsageError("--types goes with --import");
  if (importing && exporting) throw UsageError("--import and --export both given");
  if (options.batch && options.interactive)
    throw UsageError("-batch and -interactive both given");
  // have_script is also set by "-", so naming standard input as the script rules out -interactive
  // as well.
  if (options.interactive && (have_script || importing || exporting))
    throw UsageError("-interactive takes no script");
  if ((importing || exporting) && options.full)
    throw UsageError(std::string("--full runs a script, not ") +
                     (importing ? "--import" : "--export"));
  if ((importing || exporting) && have_script)
    throw UsageError(importing ? "--import takes no script" : "--export takes no script");
  // --help and --version need no folder, and asking for the programs'
  // own folder may create and seed it.
  if (!have_db && !options.help && !options.version && options.tool == TableTool::kNone)
    options.database = exe_folder() + "data/testdb/";
  // For help, the version or a table tool without --db, the database is still what RunOptions
  // starts with, so code handling those must not count on the default folder.
  return options;
}

// For callers that already have the folder as text. The lambda refers to the caller's string,
// which is enough because it is called, if at all, before this returns.
RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::string& exe_folder) {
  return ParseRunOptions(args, [&exe_folder] { return exe_folder; });
}

}  // namespace qv::app
