// TLogFile is the engine's one in-memory log: time-stamped lines, newest
// first, at most Capacity of them, plus the LastError slot that statements
// test to decide between success and failure. All engine code reaches it
// through ActiveLog (or CurrentLog(), which never yields null).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/string_list.h"

namespace qv {

class TLogFile : public StringList {
 public:
  TLogFile() = default;
  ~TLogFile() override;

  // Adds a time-stamped line at the top and trims to Capacity lines.
  // Returns the index of the last line.
  int Add(std::string text) override;
  // Sets LastError to the message, then adds it as a line.
  void LogError(const std::string& message);
  // The same, after a cause line: "Cause: statement N (first words): "
  // and the reason, added with the plain Add, so that it lies just below
  // the message. The cause line is left out when the reason is empty or
  // the line would repeat the last cause line of the run (the same
  // fault met again, or met once more by a later step of the statement).
  void LogError(const std::string& message, const std::string& reason);
  // The cause line alone, left out in the same way: for what a statement
  // that reported its errors has to add about them once it has ended.
  void AddCause(const std::string& reason);
  // Names the statement the cause lines name from now on: its number in
  // the script (from 1) and its first words. Number 0 names none; a cause
  // line then gives the reason alone.
  void SetStatement(int number, std::string first_words);
  // Forgets the run's cause lines and the statement; the dataset calls it
  // with clearing LastError at the start of every run.
  void StartRun();
  // The cause lines of the run so far, oldest first, without time stamps;
  // at most Capacity of them, the first ones kept.
  const std::vector<std::string>& RunCauses() const { return run_causes_; }
  // Stores the folder, appending "/" when it does not end in one.
  void SetPath(const std::string& folder);
  // Writes Text() to Path + FileName; raises InOutError on failure.
  void SaveToFile() const;

  std::string Path;
  std::string FileName;
  std::string LastError;
  int32_t Capacity = 10;
  // How many errors have been logged, so that a caller can tell whether
  // a step reported one (LastError may already hold the same message).
  int64_t ErrorCount = 0;

 private:
  int statement_number_ = 0;
  std::string statement_words_;
  std::string last_cause_;
  std::vector<std::string> run_causes_;
};

// The log all engine code reports to; set when a log is created for a
// dataset, cleared when that log is destroyed.
extern TLogFile* ActiveLog;

// ActiveLog, or a process-wide spare log when none is active, so that
// engine code run outside a dataset (tools, tests) still has its slot.
TLogFile& CurrentLog();

// Creates the log as a dataset does at construction: its path is `folder`,
// its file "quorvane.log", its capacity 10; the empty log is saved (which
// creates or empties the file) and becomes ActiveLog.
std::unique_ptr<TLogFile> CreateLog(const std::string& folder);

// The same, except that a log file which cannot be created is no error:
// the log is then kept in memory only and `problem` says why, as in
// "cannot create the log file /srv/x/quorvane.log: Not a directory". It is
// left empty when the file was created.
std::unique_ptr<TLogFile> CreateLog(const std::string& folder, std::string& problem);

// The local date in the locale's short form, a blank, and the local time
// with seconds; the stamp that begins every log line.
std::string LogTimeStamp();

}  // namespace qv
