#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"

using namespace std::string_literals;

namespace qv {
namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvfile-XXXXXX").string();
    dir_ = std::string(::mkdtemp(tmpl.data())) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Lines(const std::string& name) {
    TextReader reader(dir_ + name);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
  }
  std::string dir_;
};

TEST_F(TextFileTest, ReaderTakesLfAndCrLfAndKeepsOtherBytes) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"x\ry\r\n", {"x\ry"}},  // a CR that does not end a line stays
      {"\xE9\t\0z\n"s, {"\xE9\t\0z"s}},
  };
  for (const auto& c : cases) {
    WriteBytes("f", c.bytes);
    EXPECT_EQ(Lines("f"), c.lines) << c.bytes;
  }
}

TEST_F(TextFileTest, ReaderHandlesLinesLongerThanItsBuffer) {
  std::string big(200000, 'q');
  WriteBytes("f", "a\r\n" + big + "\r\nz");
  EXPECT_EQ(Lines("f"), (std::vector<std::string>{"a", big, "z"}));
}

TEST_F(TextFileTest, WriterEndsEveryLineWithCrLf) {
  TextWriter out(dir_ + "f");
  out.WriteLine("one");
  out.WriteLine("");
  out.WriteLine("\ttwo");
  out.Close();
  EXPECT_EQ(ReadBytes("f"), "one\r\n\r\n\ttwo\r\n");
}

TEST_F(TextFileTest, FailuresRaiseInOutError) {
  EXPECT_THROW(TextReader(dir_ + "missing"), InOutError);
  EXPECT_THROW(TextWriter(dir_ + "no/such/folder"), InOutError);
  EXPECT_THROW(ListFolder(dir_ + "missing/"), InOutError);
}

TEST_F(TextFileTest, FullDiskIsReportedNotSwallowed) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextWriter out("/dev/full");
  out.WriteLine("data");
  EXPECT_THROW(out.Close(), InOutError);
}

TEST_F(TextFileTest, RenameAndDeleteReportSuccess) {
  WriteBytes("a", "1");
  EXPECT_TRUE(RenameFile(dir_ + "a", dir_ + "b"));
  EXPECT_FALSE(RenameFile(dir_ + "a", dir_ + "c"));
  EXPECT_TRUE(DeleteFile(dir_ + "b"));
  EXPECT_TRUE(DeleteFile(dir_ + "b"));  // already gone is no failure
  EXPECT_FALSE(FileExists(dir_ + "b"));
}

}  // namespace
}  // namespace qv
