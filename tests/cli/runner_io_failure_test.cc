// The runner when its own input or output fails: every failure is named on
// standard error with status 2, never reported as success or left to
// abort the program.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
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

// Runs the runner under a 512 MB address limit and exits with its status.
[[noreturn]] void RunWithAddressLimit(const std::vector<std::string>& args) {
  const rlimit limit = {512L << 20, 512L << 20};
  ::setrlimit(RLIMIT_AS, &limit);
  std::ostringstream out;
  std::exit(RunQuorvane(args, stdin, out, std::cerr));
}

// A script source without end, such as /dev/zero, runs out of memory; the
// runner says so instead of aborting. The address limit is set in a child
// process; the address sanitizer reserves more than any such limit.
TEST(RunnerInputDeathTest, EndlessScriptFileRunsOutOfMemoryWithAMessage) {
#ifdef QV_ASAN
  GTEST_SKIP() << "address limits do not apply under the address sanitizer";
#else
  testing::TempFolder db;
  EXPECT_EXIT(RunWithAddressLimit({"--db", db.Path(), "/dev/zero"}),
              ::testing::ExitedWithCode(kExitFailure),
              "^quorvane: cannot read script file /dev/zero: Cannot allocate memory\n$");
#endif
}

}  // namespace
}  // namespace qv::app
