// The runner when its own input or output fails: every failure is named on
// standard error with status 2, never reported as success or left to
// abort the program.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/runner.h"
#include "engine/engine_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ASAN 1
#endif
#endif

namespace qv::app {
namespace {

// --help and --version that cannot be written are not a success.
TEST(RunnerOutput, HelpAndVersionThatCannotBeWrittenFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    std::ostream broken(nullptr);  // every write fails
    std::ostringstream err;
    EXPECT_EQ(RunQuorvane({option}, stdin, broken, err), kExitFailure);
    EXPECT_EQ(err.str(), "quorvane: cannot write to standard output\n");
  }
}

// Runs the runner under a 512 MB address limit, its standard input
// /dev/zero, and exits with its status (unused under the address
// sanitizer, which skips the test that uses it).
[[noreturn, maybe_unused]] void RunWithAddressLimit(
    const std::vector<std::string>& args) {
  const rlimit limit = {512L << 20, 512L << 20};
  ::setrlimit(RLIMIT_AS, &limit);
  std::ostringstream out;
  std::exit(RunQuorvane(args, std::fopen("/dev/zero", "rb"), out, std::cerr));
}

// A script source without end, such as /dev/zero on standard input, ends
// at the limit of a script; as a script file it is no regular file.
TEST(RunnerInput, EndlessScriptStopsAtTheLimit) {
  testing::TempFolder db;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> zeros(std::fopen("/dev/zero", "rb"),
                                                        &std::fclose);
  ASSERT_TRUE(zeros);
  std::ostringstream out, err;
  EXPECT_EQ(
      RunQuorvane({"--db", db.Path(), "--max-input", "2", "-"}, zeros.get(), out, err),
      kExitFailure);
  EXPECT_EQ(err.str(),
            "quorvane: cannot read the script from standard input: it holds more than 2 "
            "MiB, the limit of a script (--max-input MIB raises it)\n");
  err.str("");
  EXPECT_EQ(RunQuorvane({"--db", db.Path(), "/dev/zero"}, stdin, out, err), kExitFailure);
  EXPECT_EQ(err.str(),
            "quorvane: cannot read script file /dev/zero: not a regular file (a pipe, a "
            "device or a socket is not read)\n");
}

// Raised past what memory holds, the limit gives way to a message instead
// of an abort. The address limit is set in a child process; the address
// sanitizer reserves more than any such limit.
TEST(RunnerInputDeathTest, EndlessScriptPastMemoryFailsWithAMessage) {
#ifdef QV_ASAN
  GTEST_SKIP() << "address limits do not apply under the address sanitizer";
#else
  testing::TempFolder db;
  EXPECT_EXIT(RunWithAddressLimit({"--db", db.Path(), "--max-input", "4096", "-"}),
              ::testing::ExitedWithCode(kExitFailure),
              "^quorvane: cannot read the script from standard input: Cannot allocate "
              "memory\n$");
#endif
}

}  // namespace
}  // namespace qv::app
