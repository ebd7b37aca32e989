// DELETE and UPDATE through the chunk workers: whatever the chunk size,
// and so wherever the chunks are cut and whichever worker handles which
// block, a change writes the very bytes, reports the very errors in file
// order and counts the very records that the pass one block at a time
// does; a stop asked for in the middle of a chunk leaves every file as it
// was.
#include "engine/change_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"
#include "platform/cancel.h"

namespace qv {
namespace {

const std::string kHeader =
    R"(<table fields="id,name,age" types="autoinc,string,integer" lastid="299">)";

// 300 records, mostly in the written layout, among them records whose age
// no number test can read (each reported with its own value), blocks in
// another layout, a line that is no block, and a value far longer than a
// small chunk.
std::string MixedTable() {
  std::string text = testing::Crlf({testing::kProlog, kHeader});
  for (int i = 0; i < 300; ++i) {
    const std::string id = std::to_string(i);
    std::string age = std::to_string(i % 90);
    if (i % 37 == 5) age = "na" + id;
    std::string name = "name" + id;
    if (i == 150) name = std::string(3000, 'n');
    if (i % 61 == 7) {
      text += "\t<record>\n\t\t<field>" + id + "</field>\n\t\t<field>" + name +
              "</field>\r\n\t\t<field>" + age + "</field>\n\t</record>\r\n";
      continue;
    }
    if (i == 200) text += "\r\n";
    text += "\t<record>\r\n\t\t<field>" + id + "</field>\r\n\t\t<field>" + name +
            "</field>\r\n\t\t<field>" + age + "</field>\r\n\t</record>\r\n";
  }
  return text + "</table>\r\n";
}

struct Outcome {
  std::string table;
  std::string backup;
  std::vector<std::string> grid;
  std::vector<std::string> causes;
  std::string last_error;
  int64_t removed = 0;
  int64_t changed = 0;
};

class ChangeChunksTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    log_.Capacity = 1000;
  }
  void TearDown() override {
    SetChangeChunkSize(size_t{1} << 20);
    ClearCancel();
    EngineTest::TearDown();
  }
  Outcome RunWithChunks(const std::string& table, const std::string& sql, size_t chunk) {
    SetChangeChunkSize(chunk);
    db_.Write("people.xml", table);
    log_.StartRun();
    auto grid = Run(sql);
    Outcome out;
    out.table = db_.Read("people.xml");
    out.backup = db_.Exists("people.xml.bak") ? db_.Read("people.xml.bak") : "";
    out.grid = testing::Items(*grid);
    out.causes = log_.RunCauses();
    out.last_error = log_.LastError;
    out.removed = grid->Changes.removed;
    out.changed = grid->Changes.changed;
    return out;
  }
};

// The table is smaller than the first chunk of the default size, so the
// default runs it one block at a time: that is the reference.
TEST_F(ChangeChunksTest, EveryChunkSizeGivesWhatThePassOneBlockAtATimeGives) {
  const std::string table = MixedTable();
  ASSERT_LT(table.size(), size_t{64} << 10);
  const std::vector<std::string> statements = {
      "UPDATE people SET name = 'Zoe' WHERE age < 30",
      "UPDATE people SET age = 1",
      "DELETE FROM people WHERE age > 50",
      "DELETE FROM people WHERE name = 'name42'",
      // No such field: the first qualifying block fails the pass.
      "UPDATE people SET nosuch = 1 WHERE age > 80",
  };
  const std::vector<size_t> chunks = {1, 60, 131, 132, 133, 200, 700, 4096, 20000};
  for (const std::string& sql : statements) {
    const Outcome want = RunWithChunks(table, sql, size_t{1} << 20);
    for (size_t chunk : chunks) {
      const Outcome got = RunWithChunks(table, sql, chunk);
      EXPECT_EQ(got.table, want.table) << sql << ", chunk " << chunk;
      EXPECT_EQ(got.backup, want.backup) << sql << ", chunk " << chunk;
      EXPECT_EQ(got.grid, want.grid) << sql << ", chunk " << chunk;
      EXPECT_EQ(got.causes, want.causes) << sql << ", chunk " << chunk;
      EXPECT_EQ(got.last_error, want.last_error) << sql << ", chunk " << chunk;
      EXPECT_EQ(got.removed, want.removed) << sql << ", chunk " << chunk;
      EXPECT_EQ(got.changed, want.changed) << sql << ", chunk " << chunk;
    }
  }
  // The reference itself: the unreadable ages reported in file order, the
  // records around them changed.
  const Outcome update = RunWithChunks(table, statements[0], 1 << 20);
  EXPECT_EQ(update.last_error, msg::kInWhere);
  ASSERT_GE(update.causes.size(), size_t{2});
  EXPECT_NE(update.causes[0].find("na5"), std::string::npos) << update.causes[0];
  EXPECT_NE(update.causes[1].find("na42"), std::string::npos) << update.causes[1];
  EXPECT_GT(update.changed, 50);
}

// A stop asked for while a chunk's blocks are being written (here by the
// report of a record in the middle of the table) fails the change: the
// table and the old backup stay as they were, no scratch file is left.
TEST_F(ChangeChunksTest, AStopInTheMiddleOfAChunkLeavesEveryFileAsItWas) {
  class StoppingLog : public TLogFile {
   public:
    int Add(std::string text) override {
      if (text.find("na116") != std::string::npos) RequestCancel();
      return TLogFile::Add(std::move(text));
    }
  } log;
  log.Capacity = 1000;
  ActiveLog = &log;
  const std::string table = MixedTable();
  for (size_t chunk : {size_t{200}, size_t{4096}}) {
    ClearCancel();
    SetChangeChunkSize(chunk);
    db_.Write("people.xml", table);
    db_.Write("people.xml.bak", "older backup\r\n");
    auto grid = Run("DELETE FROM people WHERE age > 10");
    EXPECT_TRUE(CancelRequested());
    EXPECT_EQ(log.LastError, msg::kFindingTable) << chunk;
    EXPECT_EQ(db_.Read("people.xml"), table) << chunk;
    EXPECT_EQ(db_.Read("people.xml.bak"), "older backup\r\n") << chunk;
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{"people.xml", "people.xml.bak"}));
    EXPECT_EQ(grid->Changes.removed, 0);
  }
  ActiveLog = &log_;
}

}  // namespace
}  // namespace qv
