// Copying lines unchanged and writing, in call sequences the rewrite pass
// does not make but the reader and writer allow: keeping the last line
// after the reader has met the end of its buffer or of the file, keeping
// again a line that has gone out already, two readers handing lines to
// one writer, a reader that goes before its writer, and a writer that is
// closed after one of its writes or its sync failed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/text_file.h"

namespace qv {
namespace {

class TextFileReviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "qvreview-XXXXXX").string();
    dir_ = std::string(::mkdtemp(tmpl.data())) + "/";
  }
  void TearDown() override {
    fault::Stop();
    std::filesystem::remove_all(dir_);
  }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// The line last read can be kept (or marked) whatever the reader did after
// it: asked whether it is at the end, which refills its buffer, or failed
// to read a further line. The first line of `big` ends exactly where the
// reader's first fill ends, so AtEnd() there refills with more data.
TEST_F(TextFileReviewTest, TheLastLineCanBeKeptAfterTheReaderMetAnEnd) {
  const std::string first(262142, 'f');  // with CR LF, one whole buffer
  struct Case {
    const char* name;
    std::string bytes;
    std::function<void(TextReader&)> after;  // run after the first line is read
  } cases[] = {
      {"at the end, AtEnd", "a\r\n", [](TextReader& in) { EXPECT_TRUE(in.AtEnd()); }},
      {"at the end, no more line", "a\r\n",
       [](TextReader& in) {
         std::string_view none;
         EXPECT_FALSE(in.ReadLine(none));
       }},
      {"at the buffer end, AtEnd", first + "\r\nnext\r\n",
       [](TextReader& in) { EXPECT_FALSE(in.AtEnd()); }},
  };
  for (const auto& c : cases) {
    const std::string line1 = c.bytes.substr(0, c.bytes.find("\r\n"));
    for (bool marked : {false, true}) {
      WriteBytes("in", c.bytes);
      {
        TextReader in(dir_ + "in");
        TextWriter out(dir_ + "out");
        in.CopyTo(&out);
        std::string_view line;
        ASSERT_TRUE(in.ReadLine(line));
        if (marked) in.Mark();
        c.after(in);
        if (marked)
          in.KeepMarked();
        else
          in.KeepLine();
        out.WriteLine("end");
        in.CopyTo(nullptr);
        out.Close();
      }
      EXPECT_EQ(ReadBytes("out"), line1 + "\r\nend\r\n")
          << c.name << (marked ? ", marked" : "");
    }
  }
}

// A line already kept is copied once, even when what was kept has gone out
// to the writer (before one of its own writes, or at a refill) before the
// line is kept or marked again.
TEST_F(TextFileReviewTest, ALineKeptTwiceIsCopiedOnce) {
  const std::string first(262142, 'f');
  WriteBytes("small", "a\r\nb\r\n");
  WriteBytes("big", first + "\r\nb\r\n");
  struct Case {
    const char* name;
    const char* file;
    std::function<void(TextReader&, TextWriter&)> run;
    std::string want;  // with "F" for the long first line
  } cases[] = {
      {"kept, written, kept again", "small",
       [](TextReader& in, TextWriter& out) {
         std::string_view line;
         in.ReadLine(line);
         in.KeepLine();
         out.WriteLine("x");
         in.KeepLine();
       },
       "a\r\nx\r\n"},
      {"kept, marked, written, mark kept", "small",
       [](TextReader& in, TextWriter& out) {
         std::string_view line;
         in.ReadLine(line);
         in.KeepLine();
         in.Mark();
         out.WriteLine("x");
         in.ReadLine(line);
         in.KeepMarked();
       },
       "a\r\nx\r\nb\r\n"},
      {"kept, marked, refilled, mark kept", "big",
       [](TextReader& in, TextWriter&) {
         std::string_view line;
         in.ReadLine(line);
         in.KeepLine();
         in.Mark();
         in.ReadLine(line);  // refills: the kept line goes out
         in.KeepMarked();
       },
       "F\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    {
      TextReader in(dir_ + c.file);
      TextWriter out(dir_ + "out");
      in.CopyTo(&out);
      c.run(in, out);
      in.CopyTo(nullptr);
      out.Close();
    }
    std::string want = c.want;
    if (want[0] == 'F') want.replace(0, 1, first);
    EXPECT_EQ(ReadBytes("out"), want) << c.name;
  }
}

// What a reader has kept for a writer goes out, in order, when another
// reader is paired with the writer, or when the reader goes first.
TEST_F(TextFileReviewTest, KeptLinesAreNotLostWhenTheReaderLetsGo) {
  WriteBytes("one", "a\r\nb\n");
  WriteBytes("two", "c\r\n");
  {
    TextReader first(dir_ + "one");
    TextReader second(dir_ + "two");
    TextWriter out(dir_ + "out");
    std::string_view line;
    first.CopyTo(&out);
    ASSERT_TRUE(first.ReadLine(line));
    first.KeepLine();
    second.CopyTo(&out);
    while (second.ReadLine(line)) second.KeepLine();
    second.CopyTo(nullptr);
    out.Close();
  }
  EXPECT_EQ(ReadBytes("out"), "a\r\nc\r\n");
  {
    TextWriter out(dir_ + "out");
    {
      TextReader in(dir_ + "one");
      in.CopyTo(&out);
      std::string_view line;
      ASSERT_TRUE(in.ReadLine(line));
      in.KeepLine();
    }
    out.WriteLine("z");
    out.Close();
  }
  EXPECT_EQ(ReadBytes("out"), "a\r\nz\r\n");
}

// Once a write or the sync of a writer has failed, the file is not what
// was written to it: a later Close() must not report success, even when
// the file system works again by then.
TEST_F(TextFileReviewTest, AWriterThatFailedOnceNeverReportsSuccess) {
  struct Case {
    const char* name;
    fault::Op op;
    std::function<void(TextWriter&)> failing;
  } cases[] = {
      {"a large raw write", fault::Op::kWrite,
       [](TextWriter& out) { out.WriteRaw(std::string(1 << 17, 'r')); }},
      {"a flush of lines", fault::Op::kWrite,
       [](TextWriter& out) {
         for (int i = 0; i < 20000; ++i) out.WriteLine("line of a table");
       }},
      {"the sync", fault::Op::kSync,
       [](TextWriter& out) {
         out.WriteLine("synced");
         out.Sync();
       }},
  };
  for (const auto& c : cases) {
    auto out = std::make_unique<TextWriter>(dir_ + "out");
    fault::FailEvery(c.op, 0);
    EXPECT_THROW(c.failing(*out), InOutError) << c.name;
    fault::Stop();
    EXPECT_THROW(out->WriteLine("more"), InOutError) << c.name;
    EXPECT_THROW(out->Close(), InOutError) << c.name;
    EXPECT_THROW(out->Close(), InOutError) << c.name << ", closed again";
    EXPECT_FALSE(out->IsOpen()) << c.name;
  }
}

}  // namespace
}  // namespace qv
