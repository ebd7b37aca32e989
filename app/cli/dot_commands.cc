/*
 * Cuts one dot command line into words, finds the command in a table and runs its handler on the
 * shell's Session. RunDotCommand checks the argument count against the table's limits before the
 * call, so a handler can index the arguments its entry guarantees. Apart from the nesting count in
 * Read, the handlers keep no state of their own: settings, output and database folder live in the
 * Session, where later commands and runs find them. Table names typed at the terminal pass through
 * s.text.In on their way to the engine, and engine text comes back through s.text.Out.
 */
#include "app/cli/dot_commands.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "app/cli/csv_import.h"
#include "app/cli/git_setup.h"
#include "app/cli/script_input.h"
#include "app/cli/shell.h"
#include "app/cli/table_dump.h"
#include "app/cli/table_export.h"
#include "engine/catalog.h"
#include "engine/table_files.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace qv::app {
namespace {

// A command line cut into words at blanks; a word may be put in double
// quotes to hold blanks. `rest` is the line after the command's name, its
// blanks at both ends taken off (what .output reads a "| COMMAND" from).
struct Args {
  std::vector<std::string> words;  // words[0] is the command's name
  std::string rest;
  // Leaves out the name, so words must hold at least that; with no words the subtraction would
  // wrap to the largest size_t.
  size_t Count() const { return words.size() - 1; }
  const std::string& operator[](size_t i) const { return words[i + 1]; }
};

// Needs a line that begins with the command's name. RunDotCommand cuts off what stands before the
// first dot, so words[0] exists for the handlers.
Args Split(const std::string& line) {
  Args args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    // True once, at the start of the second word, so rest keeps its quotes and inner blanks uncut.
    if (args.words.size() == 1) {
      const size_t last = line.find_last_not_of(" \t\r");
      args.rest = line.substr(i, last + 1 - i);
    }
    std::string word;
    if (line[i] == '"') {
      // A quote counts only at the start of a word, and there is no escape for one inside. Without
      // a closing quote the word runs to the end of the line. With one it ends there, so "a"b
      // gives two words, a and b, and "" gives an empty word that still counts as an argument.
      const size_t end = line.find('"', i + 1);
      word =
          line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    args.words.push_back(word);
  }
  return args;
}

using Handler = CommandStatus (*)(Session&, const Args&);

// One row of the command table, from which dispatch, usage messages, .help and the list of names
// are drawn. min_args and max_args bound Args::Count(), both included. A row with an empty help
// can be run but is left out of .help, as .exit is.
struct Command {
  const char* name;
  const char* form;  // the arguments, as usage and .help show them
  const char* help;
  size_t min_args, max_args;
  Handler run;
};

// As max_args, a limit that no count can pass.
constexpr size_t kMany = SIZE_MAX;

CommandStatus Usage(Session& s, const Command& command) {
  s.Err() << "usage: " << command.name << (*command.form ? " " : "") << command.form
          << '\n';
  return CommandStatus::kFailed;
}

// Prints what as it is given, so a caller holding engine text converts it with s.text.Out first.
CommandStatus Failed(Session& s, const std::string& what) {
  s.Err() << kProgram << what << '\n';
  return CommandStatus::kFailed;
}

// Only kExitOk counts as success; any other exit status, an interrupted run's included, becomes
// kFailed.
CommandStatus Status(int exit_status) {
  return exit_status == kExitOk ? CommandStatus::kOk : CommandStatus::kFailed;
}

// A name typed at the terminal, as the engine holds it; false (after a
// message) when it cannot be stored.
bool Engine(Session& s, const std::string& typed, std::string& name) {
  try {
    // When In throws, the assignment does not happen and name keeps what it held. The message is
    // printed here, so a caller just returns kFailed.
    name = s.text.In(typed);
    return true;
  } catch (const UsageError& e) {
    s.Err() << kProgram << e.what() << '\n';
    return false;
  }
}

// "on" or "off" into `flag`; false for anything else.
bool OnOff(const std::string& word, bool& flag) {
  // Any other word leaves flag as it was, so a mistyped setting changes nothing.
  if (word != "on" && word != "off") return false;
  flag = word == "on";
  return true;
}

// The C escapes \t \n \r \\ of a separator typed at the prompt.
std::string Unescaped(const std::string& typed) {
  std::string text;
  for (size_t i = 0; i < typed.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays.
    if (typed[i] != '\\' || i + 1 == typed.size()) {
      text += typed[i];
      continue;
    }
    const char c = typed[++i];
    // Any character other than t, n and r stands for itself, which is how two backslashes yield
    // one. The four typed characters a\tb become three: a, a tab and b.
    text += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return text;
}

std::string Escaped(const std::string& text) {
  std::string typed;
  AppendEscaped(typed, text);
  return typed;
}

void PrintRows(Session& s, const std::vector<std::string>& names,
               const std::vector<std::vector<std::string>>& rows) {
  std::unique_ptr<RecordPrinter> printer = s.MakePrinter(s.Out());
  printer->Begin(names);
  for (const auto& row : rows) printer->Record(row);
  printer->End();
}

// Collects the rows before printing, so an error or Ctrl+C halfway leaves no partial table on the
// output. The true passed to DescribeTables goes with the dereference of records below; Schema
// passes false and reads no counts.
CommandStatus Tables(Session& s, const Args&) {
  std::vector<std::vector<std::string>> rows;
  try {
    // A Ctrl+C left over from before this command must not stop it.
    ClearCancel();
    for (const TableInfo& table : DescribeTables(s.database, true))
      rows.push_back({table.name, std::to_string(*table.records) +
                                      (table.markers ? " (merge conflicts)" : "")});
  } catch (const CancelledError&) {
    // The request is answered here; left standing, it could stop a later command that looks for
    // one.
    ClearCancel();
    return Failed(s, "interrupted");
  } catch (const std::exception& e) {
    return Failed(s, s.text.Out(e.what()));
  }
  PrintRows(s, {"table", "records"}, rows);
  return CommandStatus::kOk;
}

// Without an argument table stays empty, and an empty name selects every table file. As in Tables,
// nothing is printed until all the files have been described.
CommandStatus Schema(Session& s, const Args& args) {
  std::string table;
  if (args.Count() == 1 && !Engine(s, args[0], table)) return CommandStatus::kFailed;
  std::vector<std::vector<std::string>> rows;
  try {
    std::vector<std::string> files;
    if (table.empty()) {
      files = TableFiles(s.database);
    } else {
      const std::string file = FindTable(s.database, table);
      if (file.empty())
        return Failed(s, "no table " + s.text.Out(table) + " in " + s.database);
      files.push_back(file);
    }
    for (const std::string& file : files) {
      const TableInfo info = DescribeTable(s.database, file, false);
      // types may be shorter than fields; a field beyond its end is shown with an empty type.
      for (size_t i = 0; i < info.fields.size(); ++i)
        rows.push_back(
            {info.name, info.fields[i], i < info.types.size() ? info.types[i] : ""});
    }
  } catch (const std::exception& e) {
    return Failed(s, s.text.Out(e.what()));
  }
  PrintRows(s, {"table", "field", "type"}, rows);
  return CommandStatus::kOk;
}

CommandStatus Format(Session& s, const Args& args) {
  // Read into a local first, so a refused name leaves the session's format alone. The comparison
  // rests on the order of OutputFormat: the three modes allowed here must come before all others,
  // with kJson the last of them.
  OutputFormat format;
  if (!FormatByName(args[0], format) || format > OutputFormat::kJson) {
    s.Err() << "usage: .format table|csv|json\n";
    return CommandStatus::kFailed;
  }
  s.format = format;
  return CommandStatus::kOk;
}

CommandStatus Mode(Session& s, const Args& args) {
  if (!FormatByName(args[0], s.format)) {
    s.Err() << "usage: .mode " << kFormatNames << '\n';
    return CommandStatus::kFailed;
  }
  return CommandStatus::kOk;
}

// .headers, .stats, .timer, .changes and .bail: a setting on or off.
template <bool Session::*kSetting>
CommandStatus Switch(Session& s, const Args& args) {
  // The setting is a template argument, so each instance is a plain function that fits Handler.
  // words[0] gives the usage line the name that was typed.
  if (OnOff(args[0], s.*kSetting)) return CommandStatus::kOk;
  s.Err() << "usage: " << args.words[0] << " on|off\n";
  return CommandStatus::kFailed;
}

// Not an instance of Switch, because headers lies inside s.print, where a pointer to a bool member
// of Session cannot reach.
CommandStatus Headers(Session& s, const Args& args) {
  if (OnOff(args[0], s.print.headers)) return CommandStatus::kOk;
  s.Err() << "usage: .headers on|off\n";
  return CommandStatus::kFailed;
}

CommandStatus Separator(Session& s, const Args& args) {
  // The value separator is replaced each time, the record separator only when a second argument is
  // given.
  s.print.separator = Unescaped(args[0]);
  if (args.Count() == 2) s.print.row_separator = Unescaped(args[1]);
  return CommandStatus::kOk;
}

CommandStatus NullValue(Session& s, const Args& args) {
  std::string text;
  if (!Engine(s, args[0], text)) return CommandStatus::kFailed;
  // Held as engine text, which is why .show converts it back with s.text.Out.
  s.print.null_text = text;
  return CommandStatus::kOk;
}

CommandStatus Width(Session& s, const Args& args) {
  // Filled on the side and assigned at the end, so one bad word leaves the old widths in force.
  // Without arguments the empty list replaces them, which clears earlier widths.
  std::vector<int> widths;
  for (size_t i = 0; i < args.Count(); ++i) {
    const std::string& word = args[i];
    char* end = nullptr;
    // strtol reports an overflow through errno but does not reset it on success, so it is cleared
    // for each word.
    errno = 0;
    const long width = std::strtol(word.c_str(), &end, 10);
    // An empty word, typed as "", would parse as 0 with end at the terminator, so it has a test of
    // its own. A word such as 12x stops at the x and fails the second test. The bounds also keep
    // the value within int for the cast below.
    if (word.empty() || *end != '\0' || errno != 0 || width > 100000 || width < -100000) {
      s.Err() << "usage: .width [N ...] (whole numbers; 0 fits the values, -N aligns "
                 "right)\n";
      return CommandStatus::kFailed;
    }
    widths.push_back(int(width));
  }
  s.print.widths = widths;
  return CommandStatus::kOk;
}

CommandStatus Show(Session& s, const Args&) {
  std::string widths;
  for (const int width : s.print.widths)
    widths += (widths.empty() ? "" : " ") + std::to_string(width);
  char cwd[PATH_MAX];
  const auto line = [&](const char* name, const std::string& value) {
    // Right-aligns the names in 12 columns: nullvalue has 9 letters and gets 3 blanks. A name
    // longer than 12 would wrap the unsigned subtraction, so a new setting needs a name that fits
    // or a wider column.
    s.Out() << std::string(12 - std::strlen(name), ' ') << name << ": " << value << '\n';
  };
  const auto on = [](bool flag) { return std::string(flag ? "on" : "off"); };
  line("mode", FormatName(s.format));
  line("headers", on(s.print.headers));
  line("separator", "\"" + Escaped(s.print.separator) + "\" \"" +
                        Escaped(s.print.row_separator) + "\"");
  line("nullvalue", "\"" + s.text.Out(s.print.null_text) + "\"");
  line("width", widths);
  line("stats", on(s.stats));
  line("full", on(s.full));
  line("timer", on(s.timer));
  line("changes", on(s.changes));
  line("bail", on(s.bail));
  line("output", s.OutputName().empty() ? "stdout" : s.OutputName());
  line("database", s.database);
  line("cwd", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
  return CommandStatus::kOk;
}

// .output and .once: "FILE", "| COMMAND", or (.output alone) the screen.
CommandStatus Output(Session& s, const Args& args) {
  const bool once = args.words[0] == ".once";
  if (args.Count() == 0) {
    if (once) {
      s.Err() << "usage: .once FILE|\"| COMMAND\"\n";
      return CommandStatus::kFailed;
    }
    s.EndOutput();
    return CommandStatus::kOk;
  }
  // A command typed bare, as in | sort -r, is taken from rest so that its blanks and quotes stay
  // as typed; args[0] would be just the bar. Typed in quotes, as "| sort -r", it makes rest begin
  // with the quote, and args[0] holds the whole command.
  const std::string target = args.rest[0] == '|' ? args.rest : args[0];
  // Only a command may span several words. A file name with blanks has to be quoted; otherwise it
  // is refused here instead of being cut at the first blank.
  if (args.rest[0] != '|' && args.Count() > 1) {
    s.Err() << "usage: " << args.words[0] << " FILE|\"| COMMAND\"\n";
    return CommandStatus::kFailed;
  }
  return s.SetOutput(target, once) ? CommandStatus::kOk : CommandStatus::kFailed;
}

CommandStatus Print(Session& s, const Args& args) {
  for (size_t i = 0; i < args.Count(); ++i) s.Out() << (i > 0 ? " " : "") << args[i];
  s.Out() << '\n';
  return CommandStatus::kOk;
}

CommandStatus Read(Session& s, const Args& args) {
  const std::string& path = args[0];
  std::string script;
  try {
    ClearCancel();
    script = ReadScriptFile(path, s.max_input);
  } catch (const CancelledError&) {
    ClearCancel();
    return Failed(s, "interrupted");
  } catch (const std::exception& e) {
    return Failed(s, e.what());
  }
  // With .bail on the file is read entry by entry, as if typed, and ends
  // at the first that fails; otherwise it is one run. A file read so may
  // .read others, but not without end (itself, say).
  if (s.bail) {
    // Shared by all calls, since a nested .read comes back into this function. Sixteen levels may
    // be open at once; the seventeenth is refused before it is counted.
    static int depth = 0;
    if (depth >= 16)
      return Failed(s, "cannot read " + path + ": .read nested too deeply");
    ++depth;
    // Gets the text as it was read, while the branch below converts it to engine text and hands it
    // over whole.
    const CommandStatus status = RunScriptEntries(s, script, path, true);
    --depth;
    return status;
  }
  try {
    script = s.text.In(script);
  } catch (const UsageError& e) {
    return Failed(s, e.what());
  }
  return Status(s.Run(script));
}

CommandStatus Open(Session& s, const Args& args) {
  std::string folder = args[0];
  if (folder.back() != '/') folder += '/';
  // Opening the folder is only a test that it exists and can be read; the handle is closed on
  // return. When it fails, the session keeps the folder it had.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir)
    return Failed(s,
                  "cannot open database folder " + folder + ": " + std::strerror(errno));
  s.database = folder;
  return CommandStatus::kOk;
}

CommandStatus Cd(Session& s, const Args& args) {
  // The database folder stays the one it was: a relative one is made
  // absolute first.
  char cwd[PATH_MAX];
  // With the current directory /home and the folder data/ this gives /home/data/. Should the
  // change of directory then fail, the absolute path still names the same folder.
  if (s.database[0] != '/' && ::getcwd(cwd, sizeof cwd))
    s.database = std::string(cwd) + "/" + s.database;
  if (::chdir(args[0].c_str()) != 0)
    return Failed(s, "cannot change to " + args[0] + ": " + std::strerror(errno));
  return CommandStatus::kOk;
}

CommandStatus Dump(Session& s, const Args& args) {
  std::string table;
  if (args.Count() == 1 && !Engine(s, args[0], table)) return CommandStatus::kFailed;
  return Status(DumpTables(s, table, s.Out()));
}

CommandStatus Undo(Session& s, const Args&) {
  TQuorvane& data_set = s.DataSet();
  // Having nothing to undo is reported as a success, not as a failed command.
  if (!data_set.UpdateUndo()) {
    s.Out() << "Nothing to undo.\n";
    return CommandStatus::kOk;
  }
  // The folder, the table and the presence of the backup are noted before Undo() runs, because the
  // message afterwards describes the state it started from.
  const std::string folder = data_set.UndoFolder();
  const std::string table = data_set.UndoTable();
  const bool backup = FileExists(folder + BackupFileName(table));
  // Undo refuses, keeping both files, once another program has changed
  // the table or its backup, while it holds the folder, or when the table
  // is its own backup.
  const std::string refused = data_set.Undo();
  if (!refused.empty()) return Failed(s, s.text.Out(refused));
  if (backup)
    s.Out() << "Put back " << folder << s.text.Out(table)
            << " as it was before the last change.\n";
  else
    s.Out() << "Nothing put back: the backup of " << folder << s.text.Out(table)
            << " is gone.\n";
  // A warning does not make the undo a failure: it goes to standard error and the status stays
  // kOk.
  if (!data_set.UndoWarning().empty())
    s.Err() << kProgram << s.text.Out(data_set.UndoWarning()) << '\n';
  return CommandStatus::kOk;
}

CommandStatus Log(Session& s, const Args&) {
  s.Out() << s.text.Out(LogLines(s.DataSet().LogText()));
  return CommandStatus::kOk;
}

CommandStatus Import(Session& s, const Args& args) {
  std::string table;
  // The table is the second argument here, but the first in Export.
  if (!Engine(s, args[1], table)) return CommandStatus::kFailed;
  return Status(ImportCsv(s, args[0], table, ""));
}

CommandStatus Export(Session& s, const Args& args) {
  std::string table;
  if (!Engine(s, args[0], table) || table.empty()) return CommandStatus::kFailed;
  // Without a file the records go wherever .output points.
  if (args.Count() == 1) return Status(ExportTable(s, table, s.Out()));
  return Status(ExportTableToFile(s, table, args[1]));
}

CommandStatus SetUpGit(Session& s, const Args&) {
  // The program's own path goes along because git is told to start it for merges and diffs.
  return Status(GitSetup(s.database, RunningProgram(), s.Out(), s.Err()));
}

CommandStatus Help(Session& s, const Args&) {
  s.Out() << DotCommandHelp();
  return CommandStatus::kOk;
}

// Takes no action itself; leaving is up to the caller of RunDotCommand.
CommandStatus Quit(Session&, const Args&) {
  return CommandStatus::kQuit;
}

// The commands in the order .help lists them.
const Command kCommands[] = {
    {".tables", "", "the tables of the folder, with their record counts", 0, 0, Tables},
    {".schema", "[TABLE]", "fields and types of every table, or of TABLE", 0, 1, Schema},
    {".mode", kFormatNames, "how results are printed", 1, 1, Mode},
    {".format", "table|csv|json", "the same, for the first three modes", 1, 1, Format},
    {".headers", "on|off", "whether csv, list and tabs begin with the names", 1, 1,
     Headers},
    {".separator", "COL [ROW]", "what list mode puts between values (and records)", 1, 2,
     Separator},
    {".nullvalue", "TEXT", "what a null value of a full-SQL read prints as", 1, 1,
     NullValue},
    {".width", "[N ...]", "table and box column widths (0 fits, -N aligns right)", 0,
     kMany, Width},
    {".show", "", "the settings in force", 0, 0, Show},
    {".stats", "on|off", "after each run, what it did and how long it took", 1, 1,
     Switch<&Session::stats>},
    {".full", "on|off", "run entries as full SQL (SQLite's, read-only) or not", 1, 1,
     Switch<&Session::full>},
    {".timer", "on|off", "after each run, its real, user and system time", 1, 1,
     Switch<&Session::timer>},
    {".changes", "on|off", "after each run, the records it added, removed, changed", 1, 1,
     Switch<&Session::changes>},
    {".output", "[FILE|\"| COMMAND\"]",
     "send results to FILE or COMMAND; alone, the screen", 0, kMany, Output},
    {".once", "FILE|\"| COMMAND\"", "the same for the next entry only", 1, kMany, Output},
    {".print", "[TEXT ...]", "print TEXT", 0, kMany, Print},
    {".read", "FILE", "run the script FILE", 1, 1, Read},
    {".bail", "on|off", "whether .read stops at the first entry that fails", 1, 1,
     Switch<&Session::bail>},
    {".open", "FOLDER", "work in the database folder FOLDER", 1, 1, Open},
    {".cd", "FOLDER", "change the current directory", 1, 1, Cd},
    {".dump", "[TABLE]", "the tables as CREATE TABLE and INSERT statements", 0, 1, Dump},
    {".undo", "", "put back the table the last change replaced", 0, 0, Undo},
    {".log", "", "the log, newest line first", 0, 0, Log},
    {".import", "CSV_FILE NAME", "add the records of a CSV file to table NAME", 2, 2,
     Import},
    {".export", "NAME [FILE]", "every record of table NAME, to FILE or the screen", 1, 2,
     Export},
    {".git-setup", "", "set up the git work tree holding the folder for its tables", 0, 0,
     SetUpGit},
    {".help", "", "this text", 0, kMany, Help},
    {".quit", "", "leave (so do .exit and Ctrl+D)", 0, kMany, Quit},
    {".exit", "", "", 0, kMany, Quit},
};

}  // namespace

// The cut at the first dot drops blanks before it; on a line without a dot substr would throw.
// Names must match in full, so abbreviations and capitals are unknown commands.
CommandStatus RunDotCommand(Session& session, const std::string& line) {
  const Args args = Split(line.substr(line.find('.')));
  const std::string& name = args.words[0];
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    if (args.Count() < command.min_args || args.Count() > command.max_args)
      return Usage(session, command);
    const CommandStatus status = command.run(session, args);
    // Out() is asked for again because .output or .once may have changed the stream during the
    // call.
    session.Out().flush();
    return status;
  }
  session.Err() << "unknown command " << name << " (.help lists them)\n";
  return CommandStatus::kFailed;
}

std::string DotCommandHelp() {
  std::string help =
      "Type SQL ended by \";\" (or by an empty line) to run it; each entry is one run.\n";
  for (const Command& command : kCommands) {
    if (!*command.help) continue;
    std::string head =
        std::string(command.name) + (*command.form ? " " : "") + command.form;
    // Pads to 22 columns so that the help texts line up: .cd FOLDER has 10 characters and gets 12
    // blanks. The head of .output has 26, so it gets two blanks and its text starts further right.
    head += head.size() < 22 ? std::string(22 - head.size(), ' ') : "  ";
    help += head + command.help + '\n';
  }
  help += "Ctrl+C stops a run; a change being made leaves its table as it was.\n";
  return help;
}

// Includes .exit, which .help passes over because its help is empty.
std::vector<std::string> DotCommandNames() {
  std::vector<std::string> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  return names;
}

}  // namespace qv::app
