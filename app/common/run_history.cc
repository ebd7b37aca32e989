#include "app/common/run_history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>

#include "platform/scratch_file.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace qv::app {
namespace {

constexpr std::string_view kMark = "run1";
constexpr int kFields = 7;

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// Makes every missing folder of `path` (up to its last "/"), for the
// user's eyes only.
void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, size_t(n));
    at += n;
  }
  return bytes;
}

// Opens the history file without following a link; -1 unless it is a
// regular file. `st` receives what the descriptor is.
int OpenHistory(const std::string& file, int flags, struct stat& st) {
  // O_NONBLOCK: a FIFO put at the name must not hold the open.
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The newest whole lines of `bytes` that fit in `keep` bytes.
std::string_view NewestLines(std::string_view bytes, size_t keep) {
  if (bytes.size() <= keep) return bytes;
  const size_t from = bytes.size() - keep;
  if (bytes[from - 1] == '\n') return bytes.substr(from);
  // The line cut in two goes too.
  const size_t end = bytes.find('\n', from);
  return end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
}

// Rewrites `file` (held locked through `fd`) with its newest runs.
void Trim(const std::string& file, int fd, size_t bound) {
  const std::string bytes = ReadAll(fd);
  const std::string_view kept = NewestLines(bytes, bound / 2);
  const size_t slash = file.rfind('/');
  try {
    ScratchFile scratch =
        ScratchFile::Create(file.substr(0, slash + 1), file.substr(slash + 1), 0600);
    if (!WriteAll(scratch.Descriptor(), kept)) return;
    scratch.MoveTo(file);
  } catch (const std::exception&) {
    // The file stays as it is, a little longer than its bound; the next
    // run tries again.
  }
}

}  // namespace

std::string StateFolder() {
  return UserFolder("XDG_STATE_HOME", ".local/state");
}

std::string RunHistoryFile() {
  const std::string folder = StateFolder();
  return folder.empty() ? folder : folder + "runs";
}

std::string RunLine(const RunRecord& run) {
  std::string line(kMark);
  line += '\t' + std::to_string(run.time) + '\t';
  AppendEscaped(line, run.source);
  line += '\t' + std::to_string(run.records) + '\t';
  AppendEscaped(line, run.outcome);
  line += '\t';
  AppendEscaped(line, run.folder);
  line += '\t';
  AppendEscaped(line, run.text);
  return line;
}

std::optional<RunRecord> ParseRunLine(std::string_view line) {
  std::string_view fields[kFields];
  for (int i = 0; i < kFields; ++i) {
    const size_t tab = i + 1 < kFields ? line.find('\t') : line.size();
    if (tab == std::string_view::npos) return std::nullopt;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab == line.size() ? tab : tab + 1);
  }
  if (fields[0] != kMark) return std::nullopt;
  RunRecord run;
  const auto time = Number(fields[1]);
  const auto records = Number(fields[3]);
  auto source = Unescape(fields[2]);
  auto outcome = Unescape(fields[4]);
  auto folder = Unescape(fields[5]);
  auto text = Unescape(fields[6]);
  if (!time || !records || !source || !outcome || !folder || !text) return std::nullopt;
  run.time = *time;
  run.records = *records;
  run.source = std::move(*source);
  run.outcome = std::move(*outcome);
  run.folder = std::move(*folder);
  run.text = std::move(*text);
  return run;
}

bool AppendRun(const std::string& file, const RunRecord& run, size_t bound) {
  if (file.empty()) return false;
  const std::string line = RunLine(run) + '\n';
  if (line.size() > bound / 4) return false;
  MakeFolders(file);
  // A trim that renamed a new file over the name while this program
  // waited for the lock leaves it holding the old one: it opens again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st;
    const int fd = OpenHistory(file, O_RDWR | O_APPEND | O_CREAT, st);
    if (fd < 0) return false;
    struct stat named;
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 ||
        ::lstat(file.c_str(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
      ::close(fd);
      continue;
    }
    // Kept from other users' eyes, as the shell's history is.
    if (st.st_uid == ::geteuid() && (st.st_mode & 077)) ::fchmod(fd, 0600);
    const bool written = WriteAll(fd, line);
    if (written && size_t(st.st_size) + line.size() > bound) Trim(file, fd, bound);
    ::close(fd);
    return written;
  }
  return false;
}

std::vector<RunRecord> ReadRuns(const std::string& file) {
  std::vector<RunRecord> runs;
  if (file.empty()) return runs;
  struct stat st;
  const int fd = OpenHistory(file, O_RDONLY, st);
  if (fd < 0) return runs;
  // A shared lock: no appender is half way through its line.
  ::flock(fd, LOCK_SH);
  const std::string bytes = ReadAll(fd);
  ::close(fd);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    // A last line without its LF was cut short.
    if (end == std::string_view::npos) break;
    if (auto run = ParseRunLine(rest.substr(0, end))) runs.push_back(std::move(*run));
    rest.remove_prefix(end + 1);
  }
  return runs;
}

}  // namespace qv::app
