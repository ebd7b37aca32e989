#include "app/cli/shell.h"

#include <functional>
#include <optional>
#include <vector>

#include "app/cli/script_input.h"
#include "app/cli/shell_completion.h"
#include "platform/errors.h"

namespace qv::app {
namespace {

// The lines of a text, for the loop to read as if typed.
class TextLines : public LineSource {
 public:
  explicit TextLines(const std::string& text) {
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
      from = end + 1;
    }
  }
  std::optional<std::string> ReadLine(const std::string&, bool& interrupted) override {
    interrupted = false;
    if (next_ >= lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  void AddHistory(const std::string&) override {}

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// The entry loop. `failed` hears of each entry that fails, with the
// number of the line it began on, and says whether to go on.
// The entry's lines, each ended by CR LF as in a script file; true when
// the run reported no error.
bool RunSqlEntry(Session& s, const std::string& entry) {
  std::string script;
  try {
    script = s.text.In(LinesAsLoaded(entry));
  } catch (const UsageError& e) {
    s.Err() << kProgram << e.what() << '\n';
    return false;
  }
  return s.Run(script) == kExitOk;
}

class Shell {
 public:
  Shell(Session& session, LineSource& lines, bool interactive,
        std::function<bool(int)> failed = nullptr)
      : s_(session), lines_(lines), interactive_(interactive), failed_(failed) {}

  // kQuit for .quit, kFailed when `failed` stopped the loop, else kOk.
  CommandStatus Run() {
    for (;;) {
      std::string entry;
      // Tab completes from the entry typed so far and the line.
      lines_.SetCompleter(ShellCompleter(s_, entry));
      bool first = true;
      int first_line = 0;
      for (;;) {
        bool interrupted = false;
        const std::optional<std::string> line =
            lines_.ReadLine(first ? ShellPrompt(s_) : "   ...> ", interrupted);
        ++line_number_;
        if (interrupted) {
          // Ctrl+C while typing drops the entry.
          s_.Err() << '\n';
          entry.clear();
          break;
        }
        if (!line) {
          // Ctrl+D, or the end of the input: what was typed still runs.
          if (interactive_) s_.Err() << '\n';
          CommandStatus status = CommandStatus::kOk;
          if (!entry.empty() && !Ran(RunSqlEntry(s_, entry), first_line))
            status = CommandStatus::kFailed;
          s_.EndOnce();
          s_.Out().flush();
          return status;
        }
        // A blank line, or one of a comment only, before an entry is
        // passed over (so a file's comments stand on lines of their own).
        const size_t start = line->find_first_not_of(" \t\r");
        if (first && (start == std::string::npos || (*line)[start] == '#')) break;
        if (first && (*line)[start] == '.') {
          lines_.AddHistory(*line);
          const CommandStatus status = RunDotCommand(s_, *line);
          s_.EndOnce();
          if (status == CommandStatus::kQuit) return status;
          if (status == CommandStatus::kFailed && !Ran(false, line_number_))
            return CommandStatus::kFailed;
          break;
        }
        if (first) first_line = line_number_;
        if (!first) entry += '\n';
        entry += *line;
        first = false;
        if (EntryComplete(entry)) {
          lines_.AddHistory(entry);
          const bool ok = RunSqlEntry(s_, entry);
          s_.EndOnce();
          if (!Ran(ok, first_line)) return CommandStatus::kFailed;
          break;
        }
      }
    }
  }

 private:
  // Whether to go on after an entry that began on line `line`.
  bool Ran(bool ok, int line) { return ok || !failed_ || failed_(line); }

  Session& s_;
  LineSource& lines_;
  const bool interactive_;
  std::function<bool(int)> failed_;
  int line_number_ = 0;
};

}  // namespace

CommandStatus RunScriptEntries(Session& session, const std::string& text,
                               const std::string& name, bool bail) {
  TextLines lines(text);
  return Shell(session, lines, false,
               [&](int line) {
                 session.Err() << kProgram << name << " line " << line
                               << (bail ? " failed; the rest is not run (.bail on)\n"
                                        : " failed; the rest is read on\n");
                 return !bail;
               })
      .Run();
}

CommandStatus RunCommandLine(Session& session, const std::string& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return CommandStatus::kOk;
  CommandStatus status;
  if (line[start] == '.') {
    status = RunDotCommand(session, line);
  } else {
    status = RunSqlEntry(session, line) ? CommandStatus::kOk : CommandStatus::kFailed;
  }
  session.EndOnce();
  return status;
}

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
  Shell(session, lines, true).Run();
  return kExitOk;
}

}  // namespace qv::app
