// Lines handed out as views into the reader's buffer: the same lines as
// the copying form gives, also where a line runs across a refill of the
// buffer or is longer than the buffer itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

class TextFileViewTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  std::string dir_ = folder_.Path();
};

TEST_F(TextFileViewTest, ViewsAreTheLinesTheCopiesAre) {
  // Lines of every length up to beyond the buffer, so that many of them
  // straddle a refill; LF and CR LF ends, a lone CR kept, no end at last.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    bytes +=
        std::string(static_cast<size_t>(i * 97 % 1500), static_cast<char>('a' + i % 26));
    bytes += i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r\r\n";
  }
  bytes += std::string(600000, 'z') + "\r\n";  // longer than the buffer
  bytes += "last";
  std::ofstream(dir_ + "f", std::ios::binary) << bytes;

  std::vector<std::string> copies;
  {
    TextReader reader(dir_ + "f");
    std::string line;
    while (reader.ReadLine(line)) copies.push_back(line);
    EXPECT_EQ(line, "");
  }
  std::vector<std::string> views;
  {
    TextReader reader(dir_ + "f");
    std::string_view line;
    while (reader.ReadLine(line)) views.emplace_back(line);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(reader.AtEnd());
  }
  ASSERT_EQ(copies.size(), 3002u);
  EXPECT_EQ(copies[2], std::string(2 * 97 % 1500, 'c') + "\r");
  EXPECT_EQ(copies.back(), "last");
  EXPECT_EQ(views, copies);
}

}  // namespace
}  // namespace qv
