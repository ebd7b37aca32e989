// Shared test scaffolding for engine tests: a fresh database folder per
// test, a log that is ActiveLog for the test's duration, and helpers to
// write table files (support/table_file.h) and run scripts through a
// script grid.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "support/table_file.h"
#include "support/temp_folder.h"

namespace qv::testing {

inline std::vector<std::string> Items(const StringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

// Base fixture: its own log as ActiveLog and its own database folder.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.Capacity = 10;
    ActiveLog = &log_;
  }
  void TearDown() override { ActiveLog = nullptr; }

  // Runs `script` in a new script grid on the test folder, as a run does:
  // LastError is cleared first.
  std::unique_ptr<TStrGrid> Run(const std::string& script) {
    log_.LastError.clear();
    auto grid = std::make_unique<TStrGrid>();
    grid->DataBasePath = db_.Path();
    grid->Execute(script);
    return grid;
  }
  // The single message a script of one statement leaves.
  std::string Message(const std::string& script) {
    auto grid = Run(script);
    EXPECT_TRUE(grid->IsMessageGrid()) << script;
    return grid->Count() > 1 ? grid->Get(1) : "";
  }
  // The text of the newest log line after its time stamp.
  std::string NewestLogText() const {
    if (log_.Count() == 0) return "";
    const std::string& line = log_.Get(0);
    std::string stamp = LogTimeStamp();
    // The stamp may have ticked; cut by the stamp's length instead.
    return line.size() > stamp.size() ? line.substr(stamp.size() + 1) : "";
  }

  // How many of the log's lines are reports and not the cause lines
  // before them.
  int LinesWithoutCauses() const {
    int count = 0;
    for (int i = 0; i < log_.Count(); ++i)
      if (log_.Get(i).find(" Cause: ") == std::string::npos) ++count;
    return count;
  }

  TLogFile log_;
  TempFolder db_;
};

}  // namespace qv::testing
