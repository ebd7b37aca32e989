#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "support/temp_folder.h"

using namespace std::string_literals;

namespace qv {
namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void WriteBytes(const std::string& name, const std::string& bytes) {
    folder_.Write(name, bytes);
  }
  std::string ReadBytes(const std::string& name) { return folder_.Read(name); }
  std::vector<std::string> Lines(const std::string& name) {
    TextReader reader(dir_ + name);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    return lines;
  }
  testing::TempFolder folder_;
  std::string dir_ = folder_.Path();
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

TEST_F(TextFileTest, WriteRawWritesTheBytesAsTheyStand) {
  TextWriter out(dir_ + "f");
  out.WriteRaw("a\nb");
  out.WriteLine("c");
  out.WriteRaw(std::string(100000, 'r'));  // past the buffer: written straight
  out.WriteRaw("");
  out.Close();
  EXPECT_EQ(ReadBytes("f"), "a\nbc\r\n" + std::string(100000, 'r'));
}

// Lines kept for copying come out exactly as one WriteLine per line would
// write them, in the order of the pass, whatever their line ends: lines
// read with LF alone, a lone CR kept, a last line without a line end, and
// lines longer than the reader's buffer.
TEST_F(TextFileTest, KeptLinesComeOutAsWriteLineWritesThem) {
  std::string mixed;
  for (int i = 0; i < 4000; ++i) {
    mixed += std::string(size_t(i * 37 % 300), char('a' + i % 26));
    mixed += i % 7 == 0 ? "\n" : i % 11 == 0 ? "\r\r\n" : "\r\n";
  }
  const std::string huge(600000, 'h');
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"crlf", "a\r\nbb\r\n\r\nccc\r\n"},
      {"lf only", "a\nbb\n\nccc\n"},
      {"mixed", mixed},
      {"no end at last", "a\r\nb\nlast"},
      {"lone cr at last", "a\r\nb\r"},
      {"one huge line", huge + "\r\n"},
      {"one huge line, lf", huge + "\n"},
      {"one huge line, no end", huge},
      {"huge lines between", "x\r\n" + huge + "\r\ny\n" + huge + "\nz"},
      // After the writer's own thread has started, and one line read in
      // many steps into a buffer grown far.
      {"huge lines after a full buffer",
       mixed + huge + "\n" + mixed + std::string(9 << 20, 'g') + "\r\n" + mixed},
  };
  for (const auto& c : cases) {
    WriteBytes("in", c.bytes);
    const std::vector<std::string> lines = Lines("in");
    // Each line is kept, written anew, dropped, or it begins a group of
    // the next few lines, marked and then kept or dropped whole.
    for (int seed = 0; seed < 4; ++seed) {
      std::mt19937 random(seed);
      std::string want;
      {
        TextReader in(dir_ + "in");
        TextWriter out(dir_ + "out");
        in.CopyTo(&out);
        std::string_view line;
        size_t n = 0;
        while (in.ReadLine(line)) {
          ASSERT_EQ(line, lines[n]) << c.name;
          ++n;
          const int what = seed == 0 ? 0 : int(random() % 5);
          if (what == 0) {
            in.KeepLine();
            want += std::string(line) + "\r\n";
          } else if (what == 1) {
            out.WriteLine("<" + std::string(line) + ">");
            want += "<" + std::string(line) + ">\r\n";
          } else if (what == 3 || what == 4) {
            in.Mark();
            std::string group = std::string(line) + "\r\n";
            for (int k = int(random() % 4); k > 0 && in.ReadLine(line); --k, ++n)
              group += std::string(line) + "\r\n";
            if (what == 3) {
              in.KeepMarked();
              want += group;
            } else {
              in.Unmark();
            }
          }
        }
        EXPECT_EQ(n, lines.size()) << c.name;
        in.CopyTo(nullptr);
        out.Close();
      }
      EXPECT_EQ(ReadBytes("out"), want) << c.name << ", seed " << seed;
    }
  }
}

// The writer takes what is kept before its own writes, its sync and its
// close, so a pass need not hand the kept lines over itself.
TEST_F(TextFileTest, KeptLinesGoOutBeforeTheWritersCloseAndSync) {
  WriteBytes("in", "a\r\nb\n");
  for (bool sync : {false, true}) {
    TextReader in(dir_ + "in");
    TextWriter out(dir_ + "out");
    in.CopyTo(&out);
    std::string_view line;
    while (in.ReadLine(line)) in.KeepLine();
    if (sync) out.Sync();
    out.Close();
    EXPECT_EQ(ReadBytes("out"), "a\r\nb\r\n") << sync;
  }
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

  // A long file's buffers are written by a thread of the writer's own: a
  // write that fails there still fails the writer, by the next buffer
  // handed over or at the sync at the latest, and never lets it report
  // success.
  for (const bool sync : {false, true}) {
    TextWriter long_file("/dev/full");
    const std::string line(100, 'x');
    try {
      for (int i = 0; i < 20000; ++i) long_file.WriteLine(line);
      if (sync) long_file.Sync();
      ADD_FAILURE() << "the failed writes were not reported, sync " << sync;
    } catch (const InOutError& e) {
      EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
          << e.what();
    }
    EXPECT_THROW(long_file.WriteLine("more"), InOutError);
    EXPECT_THROW(long_file.Close(), InOutError);
  }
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
