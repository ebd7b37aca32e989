// Shared test scaffolding for engine tests: a fresh database folder per
// test, a log that is ActiveLog for the test's duration, and helpers to
// write table files and run scripts through a script grid.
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
#include "support/temp_folder.h"

namespace qv::testing {

// Lines joined, each followed by CR LF: the bytes a table file holds.
inline std::string Crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

inline const std::string kProlog = "<?xml version='1.0' encoding='ISO-8859-1'?>";

// A table file of `header` and records of the given values.
inline std::string TableText(const std::string& header,
                             const std::vector<std::vector<std::string>>& records) {
  std::string out = kProlog + "\r\n" + header + "\r\n";
  for (const auto& r : records) {
    out += "\t<record>\r\n";
    for (const auto& v : r) out += "\t\t<field>" + v + "</field>\r\n";
    out += "\t</record>\r\n";
  }
  return out + "</table>\r\n";
}

// The people table: id autoinc, name string, age integer, three records.
inline std::string PeopleTable() {
  return TableText(
      R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="2">)",
      {{"0", "Ann", "42"}, {"1", "bob", "17"}, {"2", "Cy", "30"}});
}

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

  TLogFile log_;
  TempFolder db_;
};

}  // namespace qv::testing
