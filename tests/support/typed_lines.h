// Lines for the shell as a user types them, with what the shell gave
// back: the prompts it showed, the entries it put into the line history
// and the runs it kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/line_editor.h"

namespace qv::app {

// Lines as typed; "^C" stands for a Ctrl+C while a line is typed.
class TypedLines : public LineSource {
 public:
  explicit TypedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::optional<std::string> ReadLine(const std::string& prompt,
                                      bool& interrupted) override {
    prompts.push_back(prompt);
    interrupted = false;
    if (next_ >= lines_.size()) return std::nullopt;
    const std::string& line = lines_[next_++];
    if (line == "^C") {
      interrupted = true;
      return std::string();
    }
    return line;
  }
  void AddHistory(const std::string& entry) override { history.push_back(entry); }
  void KeepRun(const RunRecord& run) override { runs.push_back(run); }

  std::vector<std::string> prompts;
  std::vector<std::string> history;
  std::vector<RunRecord> runs;

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace qv::app
