#include "app/cli/run_options.h"

#include <optional>

namespace qv::app {

const char* const kHelp =
    "usage: quorvane [--db FOLDER] [--format table|csv|json] [--log] [SCRIPT_FILE | -e "
    "SQL]\n"
    "\n"
    "Runs an SQL script against a database folder and prints the records of its\n"
    "result.\n"
    "\n"
    "  SCRIPT_FILE        the script to run; \"-\" or none reads standard input\n"
    "  -e, --execute SQL  run the text SQL instead of a script file\n"
    "  --db FOLDER        the database folder (default: data/testdb/ beside the\n"
    "                     program)\n"
    "  --format FORMAT    table (the default), csv or json\n"
    "  --log              print the log, newest line first, on standard error\n"
    "  -h, --help         print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "Exit status: 0 when the run reported no error; 1 when it did, with the error\n"
    "as the last line on standard error; 2 for a usage error, a script file that\n"
    "cannot be read, a database folder that cannot be opened, or a result that\n"
    "cannot be opened (such as one with repeated column names).\n";

namespace {

OutputFormat ParseFormat(const std::string& name) {
  if (name == "table") return OutputFormat::kTable;
  if (name == "csv") return OutputFormat::kCsv;
  if (name == "json") return OutputFormat::kJson;
  throw UsageError("unknown format '" + name + "' (use table, csv or json)");
}

// Hands out the arguments one by one, and the values of options.
class ArgReader {
 public:
  explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}

  bool Done() const { return next_ >= args_.size(); }
  const std::string& Take() { return args_[next_++]; }

  // The value of option `name`: the text after "=" in `inline_value`, or
  // else the next argument, taken whole even when it begins with "-".
  std::string Value(const std::string& name,
                    const std::optional<std::string>& inline_value) {
    if (inline_value) return *inline_value;
    if (Done()) throw UsageError(name + " needs a value");
    return Take();
  }

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
};

}  // namespace

RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::string& exe_folder) {
  RunOptions options;
  bool have_db = false;
  bool have_format = false;
  bool have_script = false;
  bool options_ended = false;

  auto set_script = [&](ScriptSource source, const std::string& value) {
    if (have_script) throw UsageError("more than one script given");
    have_script = true;
    options.source = source;
    if (source == ScriptSource::kFile) options.script_file = value;
    if (source == ScriptSource::kText) options.script_text = value;
  };

  ArgReader reader(args);
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
      if (arg.empty()) throw UsageError("empty script file name");
      set_script(arg == "-" ? ScriptSource::kStdin : ScriptSource::kFile, arg);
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
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    auto no_value = [&] {
      if (inline_value) throw UsageError(name + " takes no value");
    };

    if (name == "--db") {
      if (have_db) throw UsageError("--db given twice");
      std::string folder = reader.Value(name, inline_value);
      // An empty folder would become "/" once the separator is added.
      if (folder.empty()) throw UsageError("--db needs a folder name");
      if (folder.back() != '/') folder += '/';
      options.database = folder;
      have_db = true;
    } else if (name == "--format") {
      if (have_format) throw UsageError("--format given twice");
      options.format = ParseFormat(reader.Value(name, inline_value));
      have_format = true;
    } else if (name == "-e" || name == "--execute") {
      set_script(ScriptSource::kText, reader.Value(name, inline_value));
    } else if (name == "--log") {
      no_value();
      options.show_log = true;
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
  if (!have_db) options.database = exe_folder + "data/testdb/";
  return options;
}

}  // namespace qv::app
