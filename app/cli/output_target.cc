/*
 * Sends a session's output into a file or a shell command through one ostream over a file
 * descriptor. The constructor opens the descriptor and then puts a buffer and a stream on it, or
 * leaves the reason in problem_ and no stream. Close goes the other way: it flushes, drops stream
 * and buffer, closes the descriptor and returns the first failure. The destructor calls Close too
 * but drops that text, so a caller who wants it calls Close first.
 */
#include "app/cli/output_target.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "engine/export_target.h"

namespace qv::app {
namespace {

// A stream buffer over a file descriptor, written in chunks; a write that
// fails leaves the stream bad.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(bytes_, bytes_ + sizeof bytes_); }
  ~DescriptorBuffer() override { sync(); }

 protected:
  // Called with the buffer full; sync empties it, which makes the room c is then put in.
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  // Goes on after short and interrupted writes. A failure empties the buffer as well, so the sync
  // in the destructor does not write the same bytes again.
  int sync() override {
    const char* at = pbase();
    while (at < pptr()) {
      const ssize_t wrote = ::write(fd_, at, size_t(pptr() - at));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        setp(bytes_, bytes_ + sizeof bytes_);
        return -1;
      }
      at += wrote;
    }
    setp(bytes_, bytes_ + sizeof bytes_);
    return 0;
  }

 private:
  int fd_;
  char bytes_[1 << 16];
};

// The text after "|" with its blanks taken off; empty when `target` is
// no pipe.
std::string PipeCommand(const std::string& target) {
  if (target.empty() || target[0] != '|') return "";
  const size_t from = target.find_first_not_of(" \t", 1);
  return from == std::string::npos ? "" : target.substr(from);
}

}  // namespace

// While a command reads the output, its end must not end the shell: a
// write into a pipe nobody reads fails with EPIPE instead of the signal.
struct OutputTarget::PipeSignal {
  PipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
  }
  ~PipeSignal() { ::sigaction(SIGPIPE, &previous, nullptr); }
  struct sigaction previous {};
};

OutputTarget::OutputTarget(const std::string& target, const std::string& database)
    : name_(target) {
  if (!target.empty() && target[0] == '|') {
    const std::string command = PipeCommand(target);
    if (command.empty()) {
      problem_ = "no command after \"|\"";
      return;
    }
    // Text still held by stdio goes out first, ahead of what the command prints.
    std::fflush(nullptr);
    pipe_signal_ = std::make_unique<PipeSignal>();
    pipe_ = ::popen(command.c_str(), "we");
    if (!pipe_) {
      problem_ = std::strerror(errno);
      return;
    }
    fd_ = ::fileno(pipe_);
  } else {
    // Asked before the open, because O_TRUNC empties an existing file at once.
    problem_ = ExportTargetFault(database, target);
    if (!problem_.empty()) return;
    fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                 0666);
    if (fd_ < 0) {
      problem_ = std::strerror(errno);
      return;
    }
  }
  buffer_ = std::make_unique<DescriptorBuffer>(fd_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

OutputTarget::~OutputTarget() {
  Close();
}

std::string OutputTarget::Close() {
  if (closed_ || fd_ < 0) return "";
  closed_ = true;
  std::string problem;
  stream_->flush();
  // A stream stays bad once a write has failed, so this also catches failures long before the
  // flush.
  if (!*stream_)
    problem = pipe_ ? "cannot write into " + name_ + ": the command stopped reading"
                    : "cannot write " + name_;
  stream_.reset();
  buffer_.reset();
  if (pipe_) {
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    // A failed write is reported ahead of the status; a command that exits with 3 gives "ended
    // with status 3".
    if (problem.empty() && status != 0)
      problem = name_ + " ended with status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
    pipe_signal_.reset();
  } else if (::close(fd_) != 0 && problem.empty()) {
    problem = "cannot write " + name_ + ": " + std::strerror(errno);
  }
  fd_ = -1;
  return problem;
}

}  // namespace qv::app
