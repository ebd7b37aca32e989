// A long file is flushed while it is written, and a flush that fails on the
// writer's own thread or on its flushing thread fails the writer exactly as
// a failing final sync does: the kernel reports a write-back error to one
// sync only, so an error the flushing thread met must not be lost.
#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"
#include "platform/fault_injection.h"
#include "platform/text_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using fault::Op;

class BackgroundFlushTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFlushInterval(4096); }
  void TearDown() override {
    fault::Stop();
    SetFlushInterval(size_t{1} << 23);
  }
  // Writes 2000 lines of 400 bytes, 800 KB: several writes of the
  // buffer's size and one large raw write, each past a flush interval.
  static void WriteLong(TextWriter& out) {
    const std::string line(400, 'x');
    for (int i = 0; i < 1000; ++i) out.WriteLine(line);
    std::string raw;
    for (int i = 0; i < 1000; ++i) raw += line + "\r\n";
    out.WriteRaw(raw);
  }
  static std::string Expected() {
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes += std::string(400, 'x') + "\r\n";
    return bytes;
  }
  testing::TempFolder folder_;
};

TEST_F(BackgroundFlushTest, ALongFileIsFlushedWhileWritten) {
  fault::Scope scope;
  fault::StartCounting();
  {
    TextWriter out(folder_.Path() + "out");
    WriteLong(out);
    out.Sync();
    out.Close();
  }
  EXPECT_GE(fault::Count(Op::kFlush), 1);
  EXPECT_GE(fault::Count(Op::kWriteBack), 1);
  EXPECT_EQ(fault::Count(Op::kSync), 1);
  EXPECT_EQ(folder_.Read("out"), Expected());
}

TEST_F(BackgroundFlushTest, AFailedFlushFailsTheWriterForGood) {
  struct Case {
    const char* name;
    Op op;
    bool sync;  // the writer is synced before it is closed
  } cases[] = {
      {"a background flush, then a sync", Op::kFlush, true},
      {"a background flush, closed without a sync", Op::kFlush, false},
      // Only a hint: a write-back that cannot be started changes nothing.
      {"a write-back, then a sync", Op::kWriteBack, true},
  };
  for (const Case& c : cases) {
    fault::Scope scope;
    TextWriter out(folder_.Path() + "out");
    fault::FailEvery(c.op, 0);
    bool failed = false;
    try {
      WriteLong(out);
      if (c.sync) out.Sync();
      out.Close();
    } catch (const InOutError&) {
      failed = true;
    }
    fault::Stop();
    if (c.op == Op::kWriteBack) {
      EXPECT_FALSE(failed) << c.name;
      EXPECT_EQ(folder_.Read("out"), Expected()) << c.name;
      continue;
    }
    // However far it got, the writer never reports success: the real
    // sync that follows would succeed.
    EXPECT_TRUE(failed) << c.name;
    EXPECT_THROW(out.Sync(), InOutError) << c.name;
    EXPECT_THROW(out.Close(), InOutError) << c.name;
    EXPECT_FALSE(out.IsOpen()) << c.name;
  }
}

// Each operation of a long write failing in turn, the rest working: a
// failed flush, whichever it is, fails the writer; a writer that reports
// success wrote every byte.
TEST_F(BackgroundFlushTest, AnyOneFailedFlushIsKept) {
  auto write = [this] {
    TextWriter out(folder_.Path() + "out");
    WriteLong(out);
    out.Sync();
    out.Close();
  };
  int64_t operations = 0;
  {
    fault::Scope scope;
    fault::StartCounting();
    write();
    operations = fault::Count();
  }
  int flushes_failed = 0;
  for (int64_t k = 1; k <= operations; ++k) {
    fault::Scope scope;
    fault::FailAt(k);
    bool failed = false;
    try {
      write();
    } catch (const InOutError&) {
      failed = true;
    }
    fault::Stop();
    const bool flush = fault::FirstFailed() == Op::kFlush;
    flushes_failed += flush;
    if (flush) {
      EXPECT_TRUE(failed) << "operation " << k;
    }
    if (!failed) {
      EXPECT_EQ(folder_.Read("out"), Expected()) << "operation " << k;
    }
  }
  EXPECT_GE(flushes_failed, 2);
}

}  // namespace
}  // namespace qv
