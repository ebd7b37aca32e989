// Changes of tables whose names are as long as the folder allows: every
// table whose backup name still fits can be created, changed and dropped,
// however little room its name leaves for a scratch name.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/messages.h"

namespace qv {
namespace {

class LongTableNamesTest : public testing::EngineTest {};

TEST_F(LongTableNamesTest, TablesWithTheLongestNamesCanBeChanged) {
  // The longest table file name whose backup name (".bak" more) still
  // fits in a folder entry, and a few shorter ones.
  for (size_t length : {size_t{NAME_MAX} - 4 - 4, size_t{NAME_MAX} - 4 - 4 - 5,
                        size_t{NAME_MAX} - 4 - 4 - 11, size_t{200}}) {
    const std::string name(length, 'L');
    const std::string file = name + ".xml";
    const std::string before = testing::PeopleTable();
    db_.Write(file, before);

    EXPECT_EQ(Message("INSERT INTO " + name + " (name, age) VALUES ('Di', 25)"), "3")
        << length;
    EXPECT_EQ(db_.Read(file + ".bak"), before) << length;
    const std::string inserted = db_.Read(file);
    EXPECT_NE(inserted.find("<field>Di</field>"), std::string::npos) << length;

    EXPECT_EQ(Message("UPDATE " + name + " SET name = 'Zoe' WHERE age > 40"),
              msg::kSuccess)
        << length;
    EXPECT_EQ(db_.Read(file + ".bak"), inserted) << length;
    EXPECT_EQ(Message("DELETE FROM " + name + " WHERE age < 20"), msg::kSuccess)
        << length;
    EXPECT_EQ(db_.Read(file).find("bob"), std::string::npos) << length;

    EXPECT_EQ(Message("DROP TABLE " + name), msg::kSuccess) << length;
    EXPECT_FALSE(db_.Exists(file)) << length;
    EXPECT_EQ(Message("CREATE TABLE " + name + " (id INT, city TEXT)"), msg::kSuccess)
        << length;
    EXPECT_EQ(
        db_.Read(file),
        testing::Crlf({testing::kProlog,
                       R"(<table fields="id,city" types="integer,string">)", "</table>"}))
        << length;
    EXPECT_EQ(db_.Entries(), (std::vector<std::string>{file, file + ".bak"})) << length;
    std::filesystem::remove(db_.Path() + file);
    std::filesystem::remove(db_.Path() + file + ".bak");
  }
}

}  // namespace
}  // namespace qv
