#include "app/cli/run_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qv::app {

RunOptions ParseRunOptions(const std::vector<std::string>& args,
                           const std::string& exe_folder) {
  RunOptions options;
  bool have_db = false;
  bool have_script = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--db" || arg == "-e") {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--db") {
        if (have_db) throw UsageError("--db given twice");
        // An empty folder would become "/" once the separator is added.
        if (value.empty()) throw UsageError("--db needs a folder name");
        options.database = value;
        have_db = true;
      } else {
        if (have_script) throw UsageError("more than one script given");
        options.script_text = value;
        options.inline_script = true;
        have_script = true;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else {
      if (have_script) throw UsageError("more than one script given");
      options.script_file = arg;
      have_script = true;
    }
  }
  if (!have_db) options.database = exe_folder + "data/testdb/";
  if (options.database.back() != '/') options.database += '/';
  if (!have_script) options.script_file = exe_folder + "sql/query0.sql";
  return options;
}

std::string ReadScriptFile(const std::string& path) {
  auto fail = [&path](int error) {
    return UsageError("cannot read script file " + path + ": " + std::strerror(error));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw fail(errno);
  std::string text;
  char buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, file.get())) > 0) text.append(buf, got);
  // A folder opens on Linux and fails only at the first read.
  if (std::ferror(file.get())) throw fail(errno);
  return text;
}

}  // namespace qv::app
