// Reading the script from a file, the -e text or standard input.
#include "app/cli/script_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine_fixture.h"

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
