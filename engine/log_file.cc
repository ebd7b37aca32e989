#include "engine/log_file.h"

#include <algorithm>
#include <ctime>

#include "engine/cause.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

namespace qv {

TLogFile* ActiveLog = nullptr;

TLogFile::~TLogFile() {
  if (ActiveLog == this) ActiveLog = nullptr;
}

std::string LogTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[128];
  // %x and %X follow LC_TIME: the short date and the time with seconds.
  size_t n = std::strftime(buf, sizeof buf, "%x %X", &local);
  return std::string(buf, n);
}

int TLogFile::Add(std::string text) {
  Insert(0, LogTimeStamp() + " " + text);
  while (Count() > Capacity && Count() > 0) Delete(Count() - 1);
  return Count() - 1;
}

void TLogFile::LogError(const std::string& message) {
  ++ErrorCount;
  LastError = message;
  Add(message);
}

void TLogFile::LogError(const std::string& message, const std::string& reason) {
  AddCause(reason);
  LogError(message);
}

void TLogFile::AddCause(const std::string& reason) {
  if (reason.empty()) return;
  std::string cause = "Cause: ";
  if (statement_number_ > 0) {
    cause += "statement " + std::to_string(statement_number_);
    if (!statement_words_.empty()) cause += " (" + statement_words_ + ")";
    cause += ": ";
  }
  cause += reason;
  // Words from the statement or the folder reach the reason quoted or
  // not; a control byte left in any of them would split the entry over
  // several log lines, so the whole line is shown as one.
  cause = OneLine(cause);
  if (cause == last_cause_) return;
  Add(cause);
  if (run_causes_.size() < static_cast<size_t>(std::max<int32_t>(Capacity, 0)))
    run_causes_.push_back(cause);
  last_cause_ = std::move(cause);
}

void TLogFile::SetStatement(int number, std::string first_words) {
  statement_number_ = number;
  statement_words_ = std::move(first_words);
}

void TLogFile::StartRun() {
  SetStatement(0, "");
  last_cause_.clear();
  run_causes_.clear();
}

void TLogFile::SetPath(const std::string& folder) {
  Path = folder;
  if (Path.empty() || Path.back() != '/') Path += '/';
}

void TLogFile::SaveToFile() const {
  // At every start the log is saved empty: an empty file needs no writer.
  if (Count() == 0) {
    MakeEmptyFile(Path + FileName);
    return;
  }
  TextWriter out(Path + FileName);
  for (int i = 0; i < Count(); ++i) out.WriteLine(Get(i));
  out.Close();
}

TLogFile& CurrentLog() {
  if (ActiveLog) return *ActiveLog;
  static TLogFile spare;
  return spare;
}

namespace {

std::unique_ptr<TLogFile> UnsavedLog(const std::string& folder) {
  auto log = std::make_unique<TLogFile>();
  log->SetPath(folder);
  log->FileName = "quorvane.log";
  log->Capacity = 10;
  return log;
}

}  // namespace

std::unique_ptr<TLogFile> CreateLog(const std::string& folder) {
  auto log = UnsavedLog(folder);
  log->SaveToFile();
  ActiveLog = log.get();
  return log;
}

std::unique_ptr<TLogFile> CreateLog(const std::string& folder, std::string& problem) {
  auto log = UnsavedLog(folder);
  problem.clear();
  try {
    log->SaveToFile();
  } catch (const InOutError& e) {
    // The error reads "<what failed> <path>: <reason>"; the problem names
    // the file once, then the reason alone.
    const std::string path = log->Path + log->FileName;
    std::string reason = e.what();
    const std::size_t at = reason.find(path + ": ");
    if (at != std::string::npos) reason.erase(0, at + path.size() + 2);
    problem = "cannot create the log file " + path + ": " + reason;
  }
  ActiveLog = log.get();
  return log;
}

}  // namespace qv
