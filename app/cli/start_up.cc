/*
 * Runs the start-up entries through the shell's own entry functions, init file first and then the
 * commands, and supplies a line source that reads a stdio stream unedited. A quit in either step
 * makes StartUp return false at once, while a failing entry does not stop it.
 */
#include "app/cli/start_up.h"

#include <unistd.h>

#include <cstdlib>

#include "app/cli/script_input.h"
#include "app/cli/shell.h"
#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace qv::app {
namespace {

class PlainLines : public LineSource {
 public:
  PlainLines(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}
  std::optional<std::string> ReadLine(const std::string& prompt,
                                      bool& interrupted) override {
    interrupted = false;
    std::fputs(prompt.c_str(), out_);
    std::fflush(out_);
    std::string line;
    // An int keeps EOF distinct from a byte of value 255.
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n') line += char(c);
    // A last line without a line feed is still returned; the next call, which reads nothing,
    // reports the end.
    if (c == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  void AddHistory(const std::string&) override {}

 private:
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace

std::string DefaultInitFile() {
  const std::string folder = UserFolder("XDG_CONFIG_HOME", ".config");
  return folder.empty() ? folder : folder + "quorvanerc";
}

bool StartUp(Session& session, const RunOptions& options, bool shell) {
  std::string init = options.init_file;
  // The user's own init file is read only when it is there.
  if (init.empty() && shell) {
    init = DefaultInitFile();
    if (!init.empty() && !FileExists(init)) init.clear();
  }
  if (!init.empty()) {
    try {
      const std::string text = ReadScriptFile(init, session.max_input);
      // With bail false a failing entry never ends the loop, so the result is kOk or kQuit.
      if (RunScriptEntries(session, text, init, false) == CommandStatus::kQuit)
        return false;
    } catch (const std::exception& e) {
      // After an exception here the commands below still run.
      session.Err() << kProgram << e.what() << '\n';
    }
  }
  for (const std::string& command : options.commands)
    if (RunCommandLine(session, command) == CommandStatus::kQuit) return false;
  return true;
}

std::unique_ptr<LineSource> MakePlainLines(std::FILE* in, std::FILE* out) {
  return std::make_unique<PlainLines>(in, out);
}

}  // namespace qv::app
