// Reading the script from a file, the -e text or standard input.
#include "app/cli/script_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine_fixture.h"

namespace qv::app {
namespace {

const std::string kBytes = "SELECT *\r\nFROM t # \xE9t\xE9\n";

TEST(ReadScriptTest, GivesEachSourceItsBytesUnchanged) {
  testing::TempFolder folder;
  folder.Write("q.sql", kBytes);
  folder.Write("stdin", "from stdin\r\n\xFF");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      std::fopen((folder.Path() + "stdin").c_str(), "rb"), &std::fclose);
  ASSERT_TRUE(in);

  RunOptions options;
  options.source = ScriptSource::kFile;
  options.script_file = folder.Path() + "q.sql";
  EXPECT_EQ(ReadScript(options, in.get()), kBytes);

  options.source = ScriptSource::kText;
  options.script_text = "-e text";
  EXPECT_EQ(ReadScript(options, in.get()), "-e text");

  options.source = ScriptSource::kStdin;
  EXPECT_EQ(ReadScript(options, in.get()), "from stdin\r\n\xFF");
}

TEST(ReadScriptTest, UnreadableFilesAreNamedWithTheReason) {
  testing::TempFolder folder;
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {folder.Path() + "missing.sql", "No such file or directory"},
      {folder.Path(), "Is a directory"},
  };
  for (const auto& c : cases) {
    try {
      ReadScriptFile(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot read script file " + c.path + ": " + c.reason);
    }
  }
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
