// Reading the script from a file, the -e text or standard input.
#include "app/cli/script_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine_fixture.h"
#include "platform/cancel.h"

namespace qv::app {
namespace {

// A script file, standard input included, gets the lines the workbench
// loads into a tab: any of CR LF, LF or a CR alone ends a line, and each
// line is run ended by CR LF; the -e text is taken as it stands. Bytes
// are not changed otherwise.
TEST(ReadScriptTest, FilesGiveTheirLinesAsATabLoadsThem) {
  testing::TempFolder folder;
  folder.Write("q.sql", "# \xE9t\xE9\rSELECT *\r\nFROM t\n\nWHERE a > 1");
  folder.Write("stdin", "from stdin\r\xFF\r\n");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      std::fopen((folder.Path() + "stdin").c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(in);

  RunOptions options;
  options.source = ScriptSource::kFile;
  options.script_file = folder.Path() + "q.sql";
  EXPECT_EQ(ReadScript(options, in.get()),
            "# \xE9t\xE9\r\nSELECT *\r\nFROM t\r\n\r\nWHERE a > 1\r\n");

  options.source = ScriptSource::kText;
  options.script_text = "-e\rtext";
  EXPECT_EQ(ReadScript(options, in.get()), "-e\rtext");

  options.source = ScriptSource::kStdin;
  EXPECT_EQ(ReadScript(options, in.get()), "from stdin\r\n\xFF\r\n");

  EXPECT_EQ(LinesAsLoaded(""), "");
  EXPECT_EQ(LinesAsLoaded("\r\r\n\n"), "\r\n\r\n\r\n");
}

// A script file is a regular file within the limit: anything else is
// refused before it is read, a FIFO without a writer too (its open does
// not wait), and a source without end stops at the limit.
TEST(ReadScriptTest, UnreadableFilesAreNamedWithTheReason) {
  testing::TempFolder folder;
  ASSERT_EQ(::mkfifo((folder.Path() + "fifo").c_str(), 0600), 0);
  constexpr size_t kLimit = size_t{1} << 20;
  folder.Write("at_limit.sql", std::string(kLimit, ' '));
  folder.Write("past_limit.sql", std::string(kLimit + 1, ' '));
  const std::string not_regular =
      "not a regular file (a pipe, a device or a socket is not read)";
  const std::string too_long =
      "it holds more than 1 MiB, the limit of a script (--max-input MIB raises it)";
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {folder.Path() + "missing.sql", "No such file or directory"},
      {folder.Path(), "Is a directory"},
      {folder.Path() + "fifo", not_regular},
      {"/dev/zero", not_regular},
      {folder.Path() + "past_limit.sql", too_long},
  };
  for (const auto& c : cases) {
    try {
      ReadScriptFile(c.path, kLimit);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot read script file " + c.path + ": " + c.reason);
    }
  }
  EXPECT_EQ(ReadScriptFile(folder.Path() + "at_limit.sql", kLimit).size(), kLimit + 2);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> zeros(std::fopen("/dev/zero", "rb"),
                                                        &std::fclose);
  ASSERT_TRUE(zeros);
  RunOptions options;
  options.max_input = kLimit;
  try {
    ReadScript(options, zeros.get());
    ADD_FAILURE() << "no error for endless standard input";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot read the script from standard input: " + too_long);
  }
}

// Ctrl+C (the stop request) ends a read of a script file or of standard
// input, as it ends a run.
TEST(ReadScriptTest, AStopEndsTheRead) {
  testing::TempFolder folder;
  folder.Write("q.sql", "SELECT * FROM t");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> zeros(std::fopen("/dev/zero", "rb"),
                                                        &std::fclose);
  ASSERT_TRUE(zeros);
  RequestCancel();
  EXPECT_THROW(ReadScriptFile(folder.Path() + "q.sql", 1 << 20), CancelledError);
  EXPECT_THROW(ReadScript(RunOptions{}, zeros.get()), CancelledError);
  ClearCancel();
}

TEST(ReadScriptTest, StdinThatCannotBeReadIsAnError) {
  testing::TempFolder folder;
  // A folder opens for reading and fails at the first read.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      std::fopen(folder.Path().c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(in);
  EXPECT_THROW(ReadScript(RunOptions{}, in.get()), ScriptError);
}

}  // namespace
}  // namespace qv::app
