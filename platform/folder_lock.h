// FolderLock serialises the changes that programs make to one database
// folder. It holds an exclusive advisory lock (flock) of the hidden file
// kFolderLockName (platform/hidden_files.h) in the folder, created on first
// use and left there; no table lookup matches its name. The kernel drops
// the lock when its holder ends in any way, a crash included, so a folder
// never stays locked.
// Every statement that changes a table holds it from the lookup of the
// table file to the last rename; reading takes none.
#pragma once

#include <chrono>
#include <string>

#include "platform/hidden_files.h"

namespace qv {

class FolderLock {
 public:
  // Takes the lock of `folder` (ending in "/"), waiting while another
  // program holds it, at most `wait`. Held() tells whether it was taken.
  FolderLock(const std::string& folder, std::chrono::milliseconds wait);
  // The same with the wait a change is given: DefaultWait(), or within a
  // run (RunWait) what is left of the run's.
  explicit FolderLock(const std::string& folder);
  // Releases the lock.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // True when the lock was not taken because the folder does not exist:
  // there is then nothing in it to change.
  bool FolderMissing() const { return folder_missing_; }
  // Why the lock was not taken, in a few words; empty while held.
  const std::string& Failure() const { return failure_; }

  // How long a lock waits when no wait is given: 10 s unless set.
  static std::chrono::milliseconds DefaultWait();
  static void SetDefaultWait(std::chrono::milliseconds wait);

  // The wait the next lock of a change gets: DefaultWait(), or within a
  // run what is left of the run's.
  static std::chrono::milliseconds WaitLeft();

  // While one lives, the locks of a run share one deadline, DefaultWait()
  // from its start, so that a script of many changes against a folder
  // another program holds waits that long in all, not once per statement.
  class RunWait {
   public:
    RunWait();
    ~RunWait();
    RunWait(const RunWait&) = delete;
    RunWait& operator=(const RunWait&) = delete;
  };

 private:
  // Waits at most `wait`; a wait that runs out says it lasted `named_wait`.
  FolderLock(const std::string& folder, std::chrono::milliseconds wait,
             std::chrono::milliseconds named_wait);

  int fd_ = -1;
  std::string failure_;
  bool folder_missing_ = false;
};

}  // namespace qv
