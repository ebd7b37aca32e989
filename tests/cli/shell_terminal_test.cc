// The shell as a user meets it: the built program on a pseudo-terminal,
// with its prompt, line editing, history kept across sessions, Ctrl+C and
// Ctrl+D.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/common/run_history.h"
#include "cli/program_runner.h"
#include "engine/engine_fixture.h"

namespace qv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The program started on a pseudo-terminal, and what it has shown so far.
class Terminal {
 public:
  Terminal(const std::vector<std::string>& args, const std::string& state_home) {
    std::vector<std::string> words = {kProgram};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = ProgramEnvironment("C.UTF-8");
    env.push_back("XDG_STATE_HOME=" + state_home);
    // The init file too is looked for there, never in the user's own.
    env.push_back("XDG_CONFIG_HOME=" + state_home);
    env.push_back("TERM=vt100");
    std::vector<char*> envp;
    for (auto& w : env) envp.push_back(w.data());
    envp.push_back(nullptr);
    pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(fd_, keys.data(), keys.size()), ssize_t(keys.size()));
  }

  // Reads until the screen shows `text` after what was seen before;
  // false after 10 seconds without it.
  bool Shows(const std::string& text) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      const size_t at = screen_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now())
              .count();
      if (left <= 0) return false;
      pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) continue;
      char buf[4096];
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got <= 0) return false;
      screen_.append(buf, size_t(got));
    }
  }

  // The exit status once the program has ended; -1 when it has not ended
  // within 10 seconds.
  int Status() {
    int status = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) return -1;
      // Reading keeps the program from blocking on a full terminal.
      pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[4096];
        const ssize_t got = ::read(fd_, buf, sizeof buf);
        if (got > 0) screen_.append(buf, size_t(got));
      }
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& Screen() const { return screen_; }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  size_t seen_ = 0;
};

TEST(ShellTerminal, PromptEditingHistoryCtrlCAndCtrlD) {
  TempFolder db, state;
  db.Write("people.xml", PeopleTable());
  const std::string prompt = "quorvane " + db.Path() + "> ";
  {
    Terminal term({"--db", db.Path(), "--format", "csv"}, state.Path());
    ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
    term.Type("SELECT name FROM people\r");
    ASSERT_TRUE(term.Shows("   ...> ")) << term.Screen();
    term.Type("WHERE age > 20;\r");
    ASSERT_TRUE(term.Shows("name\r\nAnn\r\nCy\r\n")) << term.Screen();
    ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
    // Editing: a word typed, the cursor moved back over it and the line
    // finished before it.
    term.Type("people;\x01SELECT age FROM \r");
    ASSERT_TRUE(term.Shows("age\r\n42\r\n17\r\n30\r\n")) << term.Screen();
    // Ctrl+C drops what is being typed. (Keys are taken in order: the next
    // line is read only once the Ctrl+C has been.)
    term.Type("DELETE FROM people\x03");
    term.Type("SELECT name FROM people WHERE age < 20;\r");
    ASSERT_TRUE(term.Shows("name\r\nbob\r\n")) << term.Screen();
    ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
    // The line editor has the terminal once its prompt is out; a moment
    // more lets a loaded machine get there.
    ::usleep(50 * 1000);
    term.Type("\x04");  // Ctrl+D
    EXPECT_EQ(term.Status(), 0) << term.Screen();
  }
  EXPECT_EQ(db.Read("people.xml"), PeopleTable());
  struct stat info;
  ASSERT_EQ(::stat((state.Path() + "quorvane/history").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Each run went into the run history beside it, the dropped entry not.
  const std::vector<app::RunRecord> runs = app::ReadRuns(state.Path() + "quorvane/runs");
  ASSERT_EQ(runs.size(), size_t(3));
  EXPECT_EQ(runs[0].text, "SELECT name FROM people\r\nWHERE age > 20;\r\n");
  EXPECT_EQ(runs[2].text, "SELECT name FROM people WHERE age < 20;\r\n");
  EXPECT_EQ(runs[2].records, 1);
  EXPECT_EQ(runs[2].source, "shell");

  // The next session recalls the last entry with the up arrow.
  Terminal term({"--db", db.Path(), "--format", "csv"}, state.Path());
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type("\x1b[A\r");
  ASSERT_TRUE(term.Shows("name\r\nbob\r\n")) << term.Screen();
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
}

// The history is written only into a regular file of its own name: a
// symbolic link put there (by another user of a shared folder, say) is
// never followed, and the file it points to stays as it was.
TEST(ShellTerminal, HistoryIsNeverWrittenThroughALink) {
  TempFolder db, state, elsewhere;
  db.Write("people.xml", PeopleTable());
  elsewhere.Write("victim", "keep me\n");
  std::filesystem::create_directories(state.Path() + "quorvane");
  std::filesystem::create_symlink(elsewhere.Path() + "victim",
                                  state.Path() + "quorvane/history");
  const std::string prompt = "quorvane " + db.Path() + "> ";
  Terminal term({"--db", db.Path(), "--format", "csv"}, state.Path());
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type("SELECT name FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("name\r\nbob\r\n")) << term.Screen();
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
  EXPECT_EQ(elsewhere.Read("victim"), "keep me\n");
}

// Ctrl+C during a history search (Ctrl+R) ends the search with a fresh
// prompt, as at the prompt itself; it does not end the shell.
TEST(ShellTerminal, CtrlCEndsAHistorySearch) {
  TempFolder db, state;
  db.Write("people.xml", PeopleTable());
  const std::string prompt = "quorvane " + db.Path() + "> ";
  Terminal term({"--db", db.Path(), "--format", "csv"}, state.Path());
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type("SELECT name FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("name\r\nbob\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  ::usleep(50 * 1000);
  term.Type("\x12");  // Ctrl+R
  ASSERT_TRUE(term.Shows("bck:")) << term.Screen();
  // Ctrl+C right behind the letters: it becomes a signal at once, while
  // the editor may still be busy with them, and must end the search then.
  term.Type("age\x03");
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type("SELECT age FROM people WHERE age > 40;\r");
  ASSERT_TRUE(term.Shows("age\r\n42\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  ::usleep(50 * 1000);
  term.Type("\x04");  // Ctrl+D
  EXPECT_EQ(term.Status(), 0) << term.Screen();
}

// Tab completes a keyword, a table, and a field of the table the entry
// names, also from an earlier line of the entry; several words that add
// nothing in common are listed.
TEST(ShellTerminal, TabCompletesKeywordsTablesAndFields) {
  TempFolder db, state;
  db.Write("people.xml", PeopleTable());
  const std::string prompt = "quorvane " + db.Path() + "> ";
  Terminal term({"--db", db.Path(), "--format", "csv"}, state.Path());
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  ::usleep(50 * 1000);
  term.Type("sel\t");
  ASSERT_TRUE(term.Shows("SELECT ")) << term.Screen();
  // The editor redraws only what changed: the rest of the word.
  term.Type("name FROM peo\t");
  ASSERT_TRUE(term.Shows("ple ")) << term.Screen();
  term.Type("\r");
  ASSERT_TRUE(term.Shows("   ...> ")) << term.Screen();
  term.Type("WHERE a\t");
  ASSERT_TRUE(term.Shows("age  ADD  ALTER  AS  ASC")) << term.Screen();
  term.Type("g\t> 40;\r");
  ASSERT_TRUE(term.Shows("name\r\nAnn\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
}

// Ctrl+C while a run goes on stops it; the shell says so and goes on.
TEST(ShellTerminal, CtrlCStopsARunAndTheShellGoesOn) {
  TempFolder db, state;
  db.Write("other.xml", PeopleTable());
  db.Write("numbers.xml", LongRunTable());
  db.Write("long.sql", LongRunScript());
  const std::string prompt = "quorvane " + db.Path() + "> ";
  Terminal term({"--db", db.Path(), "--format", "csv"}, state.Path());
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type(".read " + db.Path() + "long.sql\r");
  ASSERT_TRUE(AppearsSoon(db.Path() + "numbers.xml.bak"));
  term.Type("\x03");
  ASSERT_TRUE(term.Shows("quorvane: run interrupted\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type("SELECT name FROM other WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("name\r\nbob\r\n")) << term.Screen();
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
  EXPECT_EQ(db.Read("other.xml"), PeopleTable());
}

// The output commands as a user types them: modes on the screen, a
// result sent to a file and one through a command, the settings shown.
TEST(ShellTerminal, OutputCommands) {
  TempFolder db, state;
  db.Write("people.xml", PeopleTable());
  const std::string prompt = "quorvane " + db.Path() + "> ";
  Terminal term(
      {"--db", db.Path(), "--format", "list", "--no-header", "--separator", ";"},
      state.Path());
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type("SELECT name, age FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("bob;17\r\n")) << term.Screen();
  term.Type(".mode box\r");
  term.Type("SELECT name FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("\u2502 name \u2502\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows("\u2502 bob  \u2502\r\n")) << term.Screen();
  term.Type(".mode line\r");
  term.Type("SELECT name, age FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("name = bob\r\n age = 17\r\n")) << term.Screen();
  term.Type(".mode markdown\r");
  term.Type("SELECT age FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("| age |\r\n|-----|\r\n| 17  |\r\n")) << term.Screen();
  term.Type(".mode tabs\r.headers on\r");
  term.Type("SELECT name, age FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("name\tage\r\nbob\t17\r\n")) << term.Screen();
  term.Type(".mode table\r.width 1\r");
  term.Type("SELECT name FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("n\r\n-\r\nb\r\n(1 row)\r\n")) << term.Screen();
  term.Type(".width\r.mode json\r");
  term.Type("SELECT age FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("{\"age\": 17}")) << term.Screen();
  term.Type(".mode csv\r.once " + db.Path() + "once.csv\r");
  term.Type("SELECT name FROM people WHERE age < 20;\r");
  term.Type(".output | sed s/Ann/ANN/ > " + db.Path() + "piped.csv\r");
  term.Type("SELECT name FROM people WHERE age > 40;\r");
  term.Type(".output\r.print done\r");
  ASSERT_TRUE(term.Shows("done\r\n")) << term.Screen();
  term.Type(".help\r");
  ASSERT_TRUE(term.Shows(".mode table|csv|json|list|line|tabs|markdown|box  how results"))
      << term.Screen();
  ASSERT_TRUE(term.Shows(".dump [TABLE]         the tables as CREATE TABLE and INSERT"))
      << term.Screen();
  term.Type(".nullvalue NIL\r.separator ,\r.show\r");
  ASSERT_TRUE(term.Shows("   separator: \",\" \"\\n\"\r\n   nullvalue: \"NIL\"\r\n"))
      << term.Screen();
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
  EXPECT_EQ(db.Read("once.csv"), "name\nbob\n");
  EXPECT_EQ(db.Read("piped.csv"), "name\nANN\n");
}

// Timing, changes, scripts and the start-up: the init file and -cmd run
// before the first prompt; .bail stops a .read; .dump, .cd and .changes.
TEST(ShellTerminal, ScriptAndStartUpCommands) {
  TempFolder db, state, elsewhere;
  db.Write("people.xml", PeopleTable());
  db.Write("bad.sql", "SELECT nosuch FROM people;\nDELETE FROM people;\n");
  std::filesystem::create_directories(state.Path() + "quorvane");
  state.Write("quorvane/quorvanerc", ".mode csv\n.bogus\n");
  const std::string prompt = "quorvane " + db.Path() + "> ";
  Terminal term({"--db", db.Path(), "-cmd", ".print started"}, state.Path());
  ASSERT_TRUE(term.Shows("unknown command .bogus (.help lists them)\r\n"))
      << term.Screen();
  ASSERT_TRUE(term.Shows("quorvanerc line 2 failed; the rest is read on\r\n"))
      << term.Screen();
  ASSERT_TRUE(term.Shows("started\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows(prompt)) << term.Screen();
  term.Type(".timer on\r.changes on\r");
  term.Type("DELETE FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("changes: 0 added, 1 removed, 0 changed\r\n")) << term.Screen();
  ASSERT_TRUE(term.Shows("Run Time: real ")) << term.Screen();
  term.Type(".timer off\r.changes off\r.undo\r");
  ASSERT_TRUE(term.Shows("Put back ")) << term.Screen();
  term.Type(".bail on\r.read " + db.Path() + "bad.sql\r");
  ASSERT_TRUE(term.Shows("bad.sql line 1 failed; the rest is not run (.bail on)\r\n"))
      << term.Screen();
  term.Type(".dump people\r");
  ASSERT_TRUE(term.Shows("INSERT INTO people VALUES ( \"2\" , \"Cy\" , \"30\" );\r\n"))
      << term.Screen();
  term.Type(".cd " + elsewhere.Path() + "\r.once here.txt\r.print written\r");
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
  EXPECT_EQ(db.Read("people.xml"), PeopleTable());
  EXPECT_EQ(elsewhere.Read("here.txt"), "written\n");
}

// -batch reads a terminal's lines as one script, with no prompt; -init
// reads another init file before the first prompt.
TEST(ShellTerminal, BatchAndInitOptions) {
  TempFolder db, state;
  db.Write("people.xml", PeopleTable());
  db.Write("start.rc", ".mode line\n");
  {
    Terminal term({"--db", db.Path(), "-batch", "--format", "csv"}, state.Path());
    term.Type("SELECT name FROM people\rWHERE age < 20\r");
    ::usleep(50 * 1000);
    term.Type("\x04");  // Ctrl+D ends the script
    ASSERT_TRUE(term.Shows("name\r\nbob\r\n")) << term.Screen();
    EXPECT_EQ(term.Status(), 0) << term.Screen();
    EXPECT_EQ(term.Screen().find("quorvane " + db.Path() + "> "), std::string::npos);
  }
  Terminal term({"--db", db.Path(), "-init", db.Path() + "start.rc"}, state.Path());
  ASSERT_TRUE(term.Shows("quorvane " + db.Path() + "> ")) << term.Screen();
  term.Type("SELECT name FROM people WHERE age < 20;\r");
  ASSERT_TRUE(term.Shows("name = bob\r\n")) << term.Screen();
  term.Type(".quit\r");
  EXPECT_EQ(term.Status(), 0) << term.Screen();
}

}  // namespace
}  // namespace qv::testing
