#include "app/cli/shell.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/cli/csv_import.h"
#include "app/cli/git_setup.h"
#include "app/cli/record_printer.h"
#include "app/cli/script_input.h"
#include "app/cli/shell_completion.h"
#include "app/cli/shell_runs.h"
#include "app/cli/table_export.h"
#include "engine/catalog.h"
#include "engine/table_files.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"

namespace qv::app {
namespace {

constexpr const char* kShellHelp =
    "Type SQL ended by \";\" (or by an empty line) to run it; each entry is one run.\n"
    ".tables               the tables of the folder, with their record counts\n"
    ".schema [TABLE]       fields and types of every table, or of TABLE\n"
    ".format table|csv|json  how results are printed\n"
    ".stats on|off         after each run, what it did and how long it took\n"
    ".full on|off          run entries as full SQL (SQLite's, read-only) or not\n"
    ".read FILE            run the script FILE\n"
    ".open FOLDER          work in the database folder FOLDER\n"
    ".undo                 put back the table the last change replaced\n"
    ".log                  the log, newest line first\n"
    ".import CSV_FILE NAME add the records of a CSV file to table NAME\n"
    ".export NAME [FILE]   every record of table NAME, to FILE or the screen\n"
    ".git-setup            set up the git work tree holding the folder for its tables\n"
    ".help                 this text\n"
    ".quit                 leave (so does Ctrl+D)\n"
    "Ctrl+C stops a run; a change being made leaves its table as it was.\n";

// The words of a command line, split at blanks; a word may be put in
// double quotes to hold blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      word =
          line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return words;
}

class Shell {
 public:
  Shell(Session& session, LineSource& lines) : s_(session), lines_(lines) {}

  int Run() {
    for (;;) {
      std::string entry;
      // Tab completes from the entry typed so far and the line.
      lines_.SetCompleter(ShellCompleter(s_, entry));
      bool first = true;
      for (;;) {
        bool interrupted = false;
        const std::optional<std::string> line =
            lines_.ReadLine(first ? ShellPrompt(s_) : "   ...> ", interrupted);
        if (interrupted) {
          // Ctrl+C while typing drops the entry.
          s_.Err() << '\n';
          entry.clear();
          break;
        }
        if (!line) {
          // Ctrl+D, or the end of the input: what was typed still runs.
          Err() << '\n';
          if (!entry.empty()) RunEntry(entry);
          s_.Out().flush();
          return kExitOk;
        }
        if (first && line->find_first_not_of(" \t") == std::string::npos) break;
        if (first && (*line)[line->find_first_not_of(" \t")] == '.') {
          lines_.AddHistory(*line);
          if (!Command(*line)) return kExitOk;
          break;
        }
        if (!first) entry += '\n';
        entry += *line;
        first = false;
        if (EntryComplete(entry)) {
          lines_.AddHistory(entry);
          RunEntry(entry);
          break;
        }
      }
    }
  }

 private:
  std::ostream& Out() { return s_.Out(); }
  std::ostream& Err() { return s_.Err(); }

  // The entry's lines, each ended by CR LF as in a script file.
  void RunEntry(const std::string& entry) {
    std::string script;
    try {
      script = s_.text.In(LinesAsLoaded(entry));
    } catch (const UsageError& e) {
      Err() << kProgram << e.what() << '\n';
      return;
    }
    const int status = s_.Run(script);
    lines_.KeepRun(ShellRun(s_, script, status));
  }

  // Runs one dot command; false for .quit.
  bool Command(const std::string& line) {
    const std::vector<std::string> words = Words(line.substr(line.find('.')));
    const std::string& name = words[0];
    const size_t args = words.size() - 1;
    auto usage = [&](const char* form) {
      Err() << "usage: " << form << '\n';
      return true;
    };
    if (name == ".quit" || name == ".exit") return false;
    if (name == ".help") {
      Out() << kShellHelp;
    } else if (name == ".tables") {
      if (args != 0) return usage(".tables");
      Tables();
    } else if (name == ".schema") {
      if (args > 1) return usage(".schema [TABLE]");
      Schema(args == 1 ? Engine(words[1]) : "");
    } else if (name == ".format") {
      if (args != 1) return usage(".format table|csv|json");
      if (words[1] == "table")
        s_.format = OutputFormat::kTable;
      else if (words[1] == "csv")
        s_.format = OutputFormat::kCsv;
      else if (words[1] == "json")
        s_.format = OutputFormat::kJson;
      else
        return usage(".format table|csv|json");
    } else if (name == ".stats") {
      if (args != 1 || (words[1] != "on" && words[1] != "off"))
        return usage(".stats on|off");
      s_.stats = words[1] == "on";
    } else if (name == ".full") {
      if (args != 1 || (words[1] != "on" && words[1] != "off"))
        return usage(".full on|off");
      s_.full = words[1] == "on";
    } else if (name == ".read") {
      if (args != 1) return usage(".read FILE");
      Read(words[1]);
    } else if (name == ".open") {
      if (args != 1) return usage(".open FOLDER");
      Open(words[1]);
    } else if (name == ".undo") {
      if (args != 0) return usage(".undo");
      Undo();
    } else if (name == ".log") {
      if (args != 0) return usage(".log");
      Out() << s_.text.Out(LogLines(s_.DataSet().LogText()));
    } else if (name == ".import") {
      if (args != 2) return usage(".import CSV_FILE NAME");
      ImportCsv(s_, words[1], Engine(words[2]), "");
    } else if (name == ".git-setup") {
      if (args != 0) return usage(".git-setup");
      GitSetup(s_.database, RunningProgram(), Out(), Err());
    } else if (name == ".export") {
      if (args != 1 && args != 2) return usage(".export NAME [FILE]");
      Export(Engine(words[1]), args == 2 ? words[2] : "");
    } else {
      Err() << "unknown command " << name << " (.help lists them)\n";
    }
    Out().flush();
    return true;
  }

  // A name typed at the terminal, as the engine holds it; empty (after a
  // message) when it cannot be stored.
  std::string Engine(const std::string& typed) {
    try {
      return s_.text.In(typed);
    } catch (const UsageError& e) {
      Err() << kProgram << e.what() << '\n';
      return "";
    }
  }

  void PrintRows(const std::vector<std::string>& names,
                 const std::vector<std::vector<std::string>>& rows) {
    std::unique_ptr<RecordPrinter> printer =
        MakeRecordPrinter(s_.format, Out(), s_.text.utf8);
    printer->Begin(names);
    for (const auto& row : rows) printer->Record(row);
    printer->End();
  }

  void Tables() {
    std::vector<std::vector<std::string>> rows;
    try {
      ClearCancel();
      for (const TableInfo& table : DescribeTables(s_.database, true))
        rows.push_back({table.name, std::to_string(*table.records) +
                                        (table.markers ? " (merge conflicts)" : "")});
    } catch (const CancelledError&) {
      ClearCancel();
      Err() << kProgram << "interrupted\n";
      return;
    } catch (const std::exception& e) {
      Err() << kProgram << s_.text.Out(e.what()) << '\n';
      return;
    }
    PrintRows({"table", "records"}, rows);
  }

  void Schema(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    try {
      std::vector<std::string> files;
      if (table.empty()) {
        files = TableFiles(s_.database);
      } else {
        const std::string file = FindTable(s_.database, table);
        if (file.empty()) {
          Err() << kProgram << "no table " << s_.text.Out(table) << " in " << s_.database
                << '\n';
          return;
        }
        files.push_back(file);
      }
      for (const std::string& file : files) {
        const TableInfo info = DescribeTable(s_.database, file, false);
        for (size_t i = 0; i < info.fields.size(); ++i)
          rows.push_back(
              {info.name, info.fields[i], i < info.types.size() ? info.types[i] : ""});
      }
    } catch (const std::exception& e) {
      Err() << kProgram << s_.text.Out(e.what()) << '\n';
      return;
    }
    PrintRows({"table", "field", "type"}, rows);
  }

  void Read(const std::string& path) {
    std::string script;
    try {
      ClearCancel();
      script = s_.text.In(ReadScriptFile(path, s_.max_input));
    } catch (const CancelledError&) {
      ClearCancel();
      Err() << kProgram << "interrupted\n";
      return;
    } catch (const std::exception& e) {
      Err() << kProgram << e.what() << '\n';
      return;
    }
    const int status = s_.Run(script);
    lines_.KeepRun(ShellRun(s_, script, status));
  }

  void Open(std::string folder) {
    if (folder.back() != '/') folder += '/';
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) {
      Err() << kProgram << "cannot open database folder " << folder << ": "
            << std::strerror(errno) << '\n';
      return;
    }
    s_.database = folder;
  }

  void Undo() {
    TQuorvane& data_set = s_.DataSet();
    if (!data_set.UpdateUndo()) {
      Out() << "Nothing to undo.\n";
      return;
    }
    const std::string folder = data_set.UndoFolder();
    const std::string table = data_set.UndoTable();
    const bool backup = FileExists(folder + BackupFileName(table));
    // Undo refuses, keeping both files, once another program has changed
    // the table or its backup, while it holds the folder, or when the table
    // is its own backup.
    const std::string refused = data_set.Undo();
    if (!refused.empty())
      Err() << kProgram << s_.text.Out(refused) << '\n';
    else if (backup)
      Out() << "Put back " << folder << s_.text.Out(table)
            << " as it was before the last change.\n";
    else
      Out() << "Nothing put back: the backup of " << folder << s_.text.Out(table)
            << " is gone.\n";
    if (refused.empty() && !data_set.UndoWarning().empty())
      Err() << kProgram << s_.text.Out(data_set.UndoWarning()) << '\n';
  }

  void Export(const std::string& table, const std::string& file) {
    if (table.empty()) return;
    if (file.empty())
      ExportTable(s_, table, Out());
    else
      ExportTableToFile(s_, table, file);
  }

  Session& s_;
  LineSource& lines_;
};

}  // namespace

bool EntryComplete(const std::string& entry) {
  const size_t last_line = entry.rfind('\n');
  const std::string_view last =
      std::string_view(entry).substr(last_line == std::string::npos ? 0 : last_line + 1);
  if (last.find_first_not_of(" \t\r") == std::string_view::npos) return true;
  char quote = 0;
  bool comment = false;
  char last_seen = 0;  // the last character outside quotes and comments
  // The tokenizer takes out comments before it looks at quotes, so a "#"
  // starts a comment inside quotes too.
  for (char c : entry) {
    if (comment) {
      if (c == '\n') comment = false;
    } else if (c == '#') {
      comment = true;
    } else if (quote) {
      if (c == quote) quote = 0;
      last_seen = c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      last_seen = c;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      last_seen = c;
    }
  }
  return !quote && last_seen == ';';
}

std::string ShellPrompt(const Session& session) {
  // The folder is a file system name, shown as it stands.
  // Entries in full SQL are read by another dialect: the prompt says so.
  return std::string(session.full ? "quorvane full SQL " : "quorvane ") +
         session.database + "> ";
}

int RunShell(Session& session, LineSource& lines) {
  return Shell(session, lines).Run();
}

}  // namespace qv::app
