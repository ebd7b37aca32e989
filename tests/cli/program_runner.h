// Runs the built quorvane program as a user would, without a shell: the
// arguments are passed as they are, standard input comes from a given
// text, and standard output, standard error and the exit status are
// captured. Tests that run the program use it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace qv::testing {

// The build folder of the programs, with the copies of data/ and sql/.
inline const std::string kAppDir = QUORVANE_APP_BUILD_DIR;
inline const std::string kProgram = kAppDir + "quorvane";

struct ProgramRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline void PrintTo(const ProgramRun& run, std::ostream* os) {
  *os << "status " << run.status << "\nstdout:\n" << run.out << "stderr:\n" << run.err;
}

// The test's environment with the locale made `locale`, whatever the
// user running the tests has set.
inline std::vector<std::string> ProgramEnvironment(const std::string& locale) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("LC_ALL=" + locale);
  return env;
}

// Which executable a test starts, and the "NAME=value" entries that take
// the place of the test's own in its environment.
struct Launch {
  std::string program = kProgram;
  std::vector<std::string> env;
};

// The program started and not yet waited for.
class StartedProgram {
 public:
  // Starts quorvane with `args` and `input` on its standard input, in the
  // working folder `cwd` (the test's own when empty), under `locale`.
  StartedProgram(const std::vector<std::string>& args, const std::string& input = "",
                 const std::string& cwd = "", const std::string& locale = "C.UTF-8")
      : StartedProgram(Launch{}, args, input, cwd, locale) {}

  // The same for the executable and with the environment `launch` gives.
  StartedProgram(const Launch& launch, const std::vector<std::string>& args,
                 const std::string& input = "", const std::string& cwd = "",
                 const std::string& locale = "C.UTF-8") {
    io_.Write("in", input);
    const std::string in = io_.Path() + "in", out = io_.Path() + "out",
                      err = io_.Path() + "err";
    std::vector<std::string> words = {launch.program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_words;
    for (std::string& entry : ProgramEnvironment(locale)) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      bool replaced = false;
      for (const std::string& given : launch.env) replaced |= given.rfind(name, 0) == 0;
      if (!replaced) env_words.push_back(std::move(entry));
    }
    env_words.insert(env_words.end(), launch.env.begin(), launch.env.end());
    std::vector<char*> envp;
    for (auto& w : env_words) envp.push_back(w.data());
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
      const int fd_in = ::open(in.c_str(), O_RDONLY);
      const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd_in < 0 || fd_out < 0 || fd_err < 0) ::_exit(126);
      ::dup2(fd_in, 0);
      ::dup2(fd_out, 1);
      ::dup2(fd_err, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~StartedProgram() {
    if (pid_ > 0) Wait();
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t Pid() const { return pid_; }

  // Waits for the program to end and gives what it printed.
  ProgramRun Wait() {
    ProgramRun run;
    int wstatus = 0;
    if (pid_ < 0 || ::waitpid(pid_, &wstatus, 0) != pid_) {
      ADD_FAILURE() << "cannot run " << kProgram;
      pid_ = -1;
      return run;
    }
    pid_ = -1;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.out = io_.Read("out");
    run.err = io_.Read("err");
    return run;
  }

 private:
  TempFolder io_;
  pid_t pid_ = -1;
};

// Runs quorvane to its end; the arguments are StartedProgram's.
inline ProgramRun RunProgram(const std::vector<std::string>& args,
                             const std::string& input = "", const std::string& cwd = "",
                             const std::string& locale = "C.UTF-8") {
  return StartedProgram(args, input, cwd, locale).Wait();
}
inline ProgramRun RunProgram(const Launch& launch, const std::vector<std::string>& args,
                             const std::string& input = "") {
  return StartedProgram(launch, args, input).Wait();
}

// A run that goes on for seconds: a table "numbers" of 1000 records and a
// script of 20000 changes of it, each a whole rewrite of the table, then
// DROP TABLE other. Tests stop it with Ctrl+C once the first change has
// been made and left its backup, `db` + "numbers.xml.bak". (The field is
// "x": a lowercase "n" is a piece of the keyword list and would end the
// WHERE condition before it began, failing every change.)
inline std::string LongRunTable() {
  TableFileBuilder table(R"(<table fields="x" types="integer">)");
  for (int i = 0; i < 1000; ++i) table.Add({std::to_string(i % 10)});
  return table.Text();
}
inline std::string LongRunScript() {
  std::string script;
  for (int i = 0; i < 20000; ++i) script += "UPDATE numbers SET x = 1 WHERE x > 5;\n";
  return script + "DROP TABLE other;\n";
}
// Waits until `path` exists; false after 10 seconds.
inline bool AppearsSoon(const std::string& path) {
  for (int i = 0; i < 10000; ++i) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    ::usleep(1000);
  }
  return false;
}

}  // namespace qv::testing
