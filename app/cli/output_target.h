// Where the shell's .output and .once send what would go to standard
// output: a file, written from scratch, or the standard input of a
// command the user names ("| COMMAND", run by /bin/sh as a pipe).
//
// A file is refused as an export's target is (engine/export_target.h): a
// table, its backup or a scratch file of a database folder would lose
// that table without a lock, a backup or an Undo. It is opened without
// following a link in its last step, so a link planted where the file is
// to be made is never written through.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace qv::app {

class OutputTarget {
 public:
  // Opens `target` ("FILE" or "| COMMAND") for the session working in
  // `database`; on failure Stream() is null and Problem() says why.
  OutputTarget(const std::string& target, const std::string& database);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  std::ostream* Stream() { return stream_.get(); }
  const std::string& Problem() const { return problem_; }
  const std::string& Name() const { return name_; }
  // Flushes and closes the file, or waits for the command to end; the
  // reason when something could not be written (or the command failed).
  std::string Close();

 private:
  struct PipeSignal;

  std::string name_;
  std::string problem_;
  std::unique_ptr<PipeSignal> pipe_signal_;
  int fd_ = -1;
  std::FILE* pipe_ = nullptr;
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::ostream> stream_;
  bool closed_ = false;
};

}  // namespace qv::app
