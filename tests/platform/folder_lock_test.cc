// The folder's lock: one holder at a time, a wait that ends, and a lock
// that goes with its holder.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/fault_injection.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(FolderLockTest, OneHolderAtATimeAndAWaitThatEnds) {
  testing::TempFolder folder;
  auto held = std::make_unique<FolderLock>(folder.Path(), milliseconds(0));
  ASSERT_TRUE(held->Held());
  EXPECT_TRUE(folder.Exists(kFolderLockName));

  const Clock::time_point start = Clock::now();
  FolderLock refused(folder.Path(), milliseconds(150));
  EXPECT_FALSE(refused.Held());
  EXPECT_GE(Clock::now() - start, milliseconds(150));
  EXPECT_EQ(refused.Failure(), "another program kept the folder locked for 0.15 s");

  // Released while another waits: the waiter gets it.
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(50));
    held.reset();
  });
  FolderLock waited(folder.Path(), milliseconds(5000));
  release.join();
  EXPECT_TRUE(waited.Held());
  EXPECT_EQ(waited.Failure(), "");
}

// The changes of one run share one wait: once a held folder has used it
// up, a later change of the run waits no more, and says how long the run
// waited in all.
TEST(FolderLockTest, TheChangesOfARunShareOneWait) {
  testing::TempFolder folder;
  const milliseconds before = FolderLock::DefaultWait();
  FolderLock::SetDefaultWait(milliseconds(120));
  FolderLock held(folder.Path(), milliseconds(0));
  ASSERT_TRUE(held.Held());
  EXPECT_EQ(FolderLock::WaitLeft(), milliseconds(120));
  {
    const FolderLock::RunWait run;
    FolderLock first(folder.Path());
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(FolderLock::WaitLeft(), milliseconds(0));
    FolderLock second(folder.Path());
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Failure(), "another program kept the folder locked for 0.12 s");
  }
  // Outside a run every change gets the whole wait again.
  EXPECT_EQ(FolderLock::WaitLeft(), milliseconds(120));
  FolderLock::SetDefaultWait(before);
}

TEST(FolderLockTest, AFolderThatCannotBeLockedIsNamedAsTheReason) {
  testing::TempFolder folder;
  {
    FolderLock missing(folder.Path() + "none/", milliseconds(0));
    EXPECT_FALSE(missing.Held());
    EXPECT_TRUE(missing.FolderMissing());
  }
  fault::Scope scope;
  fault::FailEvery(fault::Op::kLock, EIO);
  FolderLock failed(folder.Path(), milliseconds(1000));
  EXPECT_FALSE(failed.Held());
  EXPECT_FALSE(failed.FolderMissing());
  EXPECT_EQ(failed.Failure().rfind("the folder cannot be locked: ", 0), 0u)
      << failed.Failure();
}

}  // namespace
}  // namespace qv
