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
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

class TextFileSequenceTest : public ::testing::Test {
 protected:
  void TearDown() override { fault::Stop(); }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    folder_.Write(name, bytes);
  }
  std::string ReadBytes(const std::string& name) { return folder_.Read(name); }
  testing::TempFolder folder_;
  std::string dir_ = folder_.Path();
};

// The line last read can be kept (or marked) whatever the reader did after
// it: asked whether it is at the end, which refills its buffer, or failed
// to read a further line. The first line of `big` ends exactly where the
// reader's first fill ends, so AtEnd() there refills with more data.
TEST_F(TextFileSequenceTest, TheLastLineCanBeKeptAfterTheReaderMetAnEnd) {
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
TEST_F(TextFileSequenceTest, ALineKeptTwiceIsCopiedOnce) {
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
TEST_F(TextFileSequenceTest, KeptLinesAreNotLostWhenTheReaderLetsGo) {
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
TEST_F(TextFileSequenceTest, AWriterThatFailedOnceNeverReportsSuccess) {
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

// Any sequence of reads, keeps, marks, writes and end tests gives what a
// plain model gives: each line kept goes out once, as its bytes and CR LF,
// at the moment it is kept. The lines are laid out so that many end at or
// next to where the reader's buffer ends, some with their CR as the last
// byte of one fill and their LF as the first of the next, and some are
// longer than the buffer.
TEST_F(TextFileSequenceTest, AnySequenceOfCallsCopiesWhatAModelCopies) {
  constexpr size_t kBuffer = 1 << 18;
  for (unsigned seed = 0; seed < 24; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&random](size_t n) { return size_t(random() % n); };
    std::string bytes;
    std::vector<std::string> lines;
    const int count = 40 + int(pick(200));
    for (int i = 0; i < count; ++i) {
      size_t length = pick(40);
      const size_t room = kBuffer - bytes.size() % kBuffer;
      if (pick(6) == 0) length = room > 4 ? room - 4 + pick(8) : pick(8);
      if (pick(40) == 0) length = kBuffer + pick(3 * kBuffer);
      // Every third file: the CR of the first line is the last byte of the
      // first fill, its LF the first byte of the next.
      if (i == 0 && seed % 3 == 0) length = kBuffer - 1;
      std::string line(length, char('a' + i % 26));
      const bool last = i == count - 1;
      const size_t end = i == 0 && seed % 3 == 0 ? 2 : pick(4);
      // A CR that stays: before a CR LF, or at the end of the file.
      if (length && end != 1 && pick(10) == 0) line.back() = '\r';
      lines.push_back(line);
      bytes += line;
      if (last && end == 0) break;  // no line end at the last line
      bytes += end == 1 ? "\n" : "\r\n";
    }
    WriteBytes("in", bytes);
    std::string want;
    size_t read = 0;             // lines read so far
    size_t kept_to = 0;          // lines below this one are kept
    std::optional<size_t> mark;  // first line of the marked run
    auto keep = [&](size_t from) {
      for (size_t i = std::max(from, kept_to); i < read; ++i) want += lines[i] + "\r\n";
      kept_to = std::max(kept_to, read);
    };
    {
      TextReader in(dir_ + "in");
      TextWriter out(dir_ + "out");
      in.CopyTo(&out);
      std::string copy;
      std::string_view view;
      for (int step = 0; step < 4 * count; ++step) {
        switch (pick(10)) {
          case 0:
          case 1:
          case 2: {
            const bool as_view = pick(2);
            const bool got = as_view ? in.ReadLine(view) : in.ReadLine(copy);
            ASSERT_EQ(got, read < lines.size()) << seed;
            if (!got) break;
            ASSERT_TRUE((as_view ? std::string(view) : copy) == lines[read]) << seed;
            ++read;
            break;
          }
          case 3:
            in.KeepLine();
            if (read) keep(read - 1);
            mark.reset();
            break;
          case 4:
            in.Mark();
            mark = read ? read - 1 : 0;
            break;
          case 5:
            in.KeepMarked();
            if (mark) keep(*mark);
            mark.reset();
            break;
          case 6:
            in.Unmark();
            mark.reset();
            break;
          case 7:
            out.WriteLine("w" + std::to_string(step));
            want += "w" + std::to_string(step) + "\r\n";
            break;
          case 8:
            out.WriteRaw("r\n");
            want += "r\n";
            break;
          case 9:
            EXPECT_EQ(in.AtEnd(), read == lines.size()) << seed;
            break;
        }
      }
      in.CopyTo(nullptr);
      out.Close();
    }
    const std::string got = ReadBytes("out");
    ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
    EXPECT_TRUE(got == want) << "seed " << seed;
  }
}

}  // namespace
}  // namespace qv
