// Another program that writes the folder swaps a change's scratch file for
// a symbolic link to a file elsewhere, or for a second name of it, at each
// moment the change could notice in turn (right after its backup is linked,
// right before each rename). The change then fails with that cause and
// leaves the table, its backup and the other file as they were, and what
// the other program put at the name stays; or, for a run of INSERTs made in
// one pass, it falls back to its statements one by one and makes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/fault_injection.h"
#include "platform/scratch_file.h"

namespace qv {
namespace {

constexpr const char* kVictim = "not a table\n";

class SwappedScratchTest : public testing::EngineTest {
 protected:
  void TearDown() override {
    SetScratchHook(nullptr);
    EngineTest::TearDown();
  }
  void Reset() {
    for (const std::string& name : db_.Entries())
      std::filesystem::remove(db_.Path() + name);
    db_.Write("people.xml", testing::PeopleTable());
    ::chmod((db_.Path() + "people.xml").c_str(), 0644);
    db_.Write("people.xml.bak", "older backup\r\n");
    std::filesystem::remove(victim_path());
    elsewhere_.Write("victim.txt", kVictim);
    ::chmod(victim_path().c_str(), 0600);
  }
  std::string victim_path() const { return elsewhere_.Path() + "victim.txt"; }
  unsigned Mode(const std::string& path) const {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }
  std::string Causes() const {
    std::string all;
    for (const std::string& cause : log_.RunCauses()) all += cause + "\n";
    return all;
  }

  testing::TempFolder elsewhere_;
};

TEST_F(SwappedScratchTest, AChangeWhoseScratchFileIsSwappedFailsAndTouchesNothing) {
  struct Case {
    const char* sql;
    const char* table;
    bool no_links = false;  // the backup is then a copy
  };
  const Case cases[] = {
      {"INSERT INTO people (name, age) VALUES ('Di', 25)", "people.xml"},
      {"UPDATE people SET name = 'Zoe' WHERE id = 2", "people.xml"},
      {"UPDATE people SET name = 'Zoe' WHERE id = 2", "people.xml", true},
      {"CREATE TABLE pets (id INT AUTO_INCREMENT, name TEXT)", "pets.xml"},
      {"INSERT INTO people (name) VALUES ('Di'); INSERT INTO people (name) VALUES ('Ed')",
       "people.xml"},
  };
  for (const Case& c : cases) {
    fault::Scope scope;
    if (c.no_links) fault::FailEvery(fault::Op::kLink, EPERM);
    // A clean run: what it leaves, and how many moments there are.
    Reset();
    int moments = 0;
    SetScratchHook([&](const std::string&) { ++moments; });
    Run(c.sql);
    ASSERT_EQ(log_.LastError, "") << c.sql;
    const std::string after = db_.Read(c.table);
    ASSERT_GT(moments, 0) << c.sql;

    for (bool symbolic : {true, false}) {
      for (int at = 1; at <= moments; ++at) {
        const std::string where = std::string(c.sql) + (c.no_links ? ", copied" : "") +
                                  (symbolic ? ", link" : ", file") +
                                  " put in place at moment " + std::to_string(at);
        Reset();
        const std::string before = db_.Exists(c.table) ? db_.Read(c.table) : "";
        int call = 0;
        std::string swapped;
        SetScratchHook([&](const std::string& path) {
          if (++call != at) return;
          std::filesystem::remove(path);
          if (symbolic)
            ASSERT_EQ(::symlink(victim_path().c_str(), path.c_str()), 0);
          else
            ASSERT_EQ(::link(victim_path().c_str(), path.c_str()), 0);
          swapped = path;
        });
        Run(c.sql);
        SetScratchHook(nullptr);
        ASSERT_FALSE(swapped.empty()) << where;

        EXPECT_EQ(elsewhere_.Read("victim.txt"), kVictim) << where;
        EXPECT_EQ(Mode(victim_path()) & 07777, 0600u) << where;
        EXPECT_TRUE(S_ISREG(Mode(db_.Path() + c.table)) || !db_.Exists(c.table)) << where;
        // A link the other program put there is neither followed nor
        // removed; a file stays at least while the change fails.
        if (symbolic) {
          EXPECT_TRUE(S_ISLNK(Mode(swapped))) << where;
        }
        if (log_.LastError.empty()) {
          // Only the one-pass run falls back to its statements one by one.
          EXPECT_NE(std::string(c.sql).find(';'), std::string::npos) << where;
          EXPECT_EQ(db_.Read(c.table), after) << where;
          continue;
        }
        EXPECT_EQ(log_.LastError, msg::kFindingTable) << where;
        EXPECT_NE(Causes().find("by another program"), std::string::npos) << where << "\n"
                                                                          << Causes();
        EXPECT_TRUE(symbolic || S_ISREG(Mode(swapped))) << where;
        EXPECT_EQ(db_.Exists(c.table) ? db_.Read(c.table) : "", before) << where;
        // The old backup stays, unless the swap came between the two
        // renames: the old table is then its backup too.
        const std::string backup = db_.Read("people.xml.bak");
        EXPECT_TRUE(backup == "older backup\r\n" || backup == db_.Read("people.xml"))
            << where;
        EXPECT_EQ(Mode(db_.Path() + "people.xml") & 07777, 0644u) << where;
        // No scratch file of the change's own is left beside it.
        std::vector<std::string> entries = db_.Entries();
        std::erase(entries, swapped.substr(db_.Path().size()));
        std::erase(entries, std::string(c.table));
        std::erase(entries, std::string("people.xml"));
        std::erase(entries, std::string("people.xml.bak"));
        EXPECT_EQ(entries, std::vector<std::string>{}) << where;
      }
    }
  }
}

}  // namespace
}  // namespace qv
