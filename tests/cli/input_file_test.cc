// InputFile read from its start again: a reading that gets to the end
// knows whether it met the very bytes the reading before it met, however
// the reads cut them, which lets an import's second pass over a CSV file
// rely on what its first pass checked.
#include "app/cli/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace qv::app {
namespace {

// Reads the file to its end in reads of `piece` bytes.
std::string ReadAll(InputFile& file, size_t piece) {
  std::string text;
  std::vector<char> buffer(piece);
  while (const size_t got = file.Read(buffer.data(), piece))
    text.append(buffer.data(), got);
  return text;
}

TEST(InputFile, AReadingToTheEndTellsWhetherItMetTheBytesOfTheOneBefore) {
  testing::TempFolder folder;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "row " + std::to_string(i) + ",x\r\n";
  folder.Write("in.csv", text);
  const std::string path = folder.Path() + "in.csv";

  // However the reads cut the bytes, the same bytes are the same reading.
  for (const size_t first : {1, 3, 8, 13, 4096}) {
    for (const size_t again : {1, 7, 8, 64, 100000}) {
      SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(again));
      InputFile file(path);
      EXPECT_EQ(ReadAll(file, first), text);
      EXPECT_FALSE(file.SameAsBefore());  // the first reading has none before it
      file.Rewind();
      EXPECT_EQ(ReadAll(file, again), text);
      EXPECT_TRUE(file.SameAsBefore());
    }
  }

  {
    // A reading that stops short, or follows one that did, holds nothing.
    InputFile file(path);
    std::vector<char> some(100);
    file.Read(some.data(), some.size());
    file.Rewind();
    EXPECT_FALSE(file.SameAsBefore());
    ReadAll(file, 512);
    EXPECT_FALSE(file.SameAsBefore());
    file.Rewind();
    file.Read(some.data(), some.size());
    EXPECT_FALSE(file.SameAsBefore());
  }
}

// A byte changed between the readings, with the file's size and time
// stamp put back as they were (which Rewind alone would not notice), and
// in every place: first and last bytes, and a byte of a word not yet whole.
TEST(InputFile, AByteChangedUnderTheSameSizeAndTimeStampIsSeen) {
  const std::string text = "name,age\nAnn,3\nBo,44\nCy,5";  // 25 bytes: a last word of 1
  for (size_t at : {size_t{0}, size_t{7}, size_t{12}, text.size() - 1}) {
    SCOPED_TRACE(at);
    testing::TempFolder folder;
    folder.Write("in.csv", text);
    const std::string path = folder.Path() + "in.csv";
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    InputFile file(path);
    ReadAll(file, 4);
    std::string changed = text;
    changed[at] = changed[at] == 'x' ? 'y' : 'x';
    folder.Write("in.csv", changed);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    file.Rewind();
    EXPECT_EQ(ReadAll(file, 5), changed);
    EXPECT_FALSE(file.SameAsBefore());
  }
}

}  // namespace
}  // namespace qv::app
