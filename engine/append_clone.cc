#include "engine/append_clone.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "engine/plain_body.h"
#include "engine/table_codec.h"
#include "engine/table_layout.h"
#include "platform/errors.h"
#include "platform/fault_injection.h"

namespace qv {

namespace {

AppendCloning cloning = AppendCloning::kWhereItPays;
std::atomic<uint64_t> cloned{0};

// The stamp's name among the file's extended attributes, and the version
// of what it holds: "1 SIZE SECONDS NANOSECONDS".
constexpr const char* kStampName = "user.quorvane.layout";
constexpr std::string_view kStampVersion = "1";

// The head of a table is read in one look of this many bytes: the prolog
// and header lines must lie in it.
constexpr size_t kHead = size_t{1} << 16;
// The body is scanned in views of at least this many bytes.
constexpr size_t kScanView = size_t{1} << 20;

std::string Reason() {
  return errno ? std::strerror(errno) : "unknown error";
}

// Reads `n` bytes at `at` into `into`; fewer only where the file ends.
size_t ReadAt(int fd, char* into, size_t n, uint64_t at, const std::string& path) {
  size_t got = 0;
  while (got < n) {
    errno = 0;
    const ssize_t r = fault::PRead(fd, into + got, n - got, off_t(at + got));
    if (r < 0) throw InOutError("Cannot read " + path + ": " + Reason());
    if (r == 0) break;
    got += size_t(r);
  }
  return got;
}

void WriteAt(int fd, std::string_view bytes, uint64_t at, const std::string& path) {
  for (size_t put = 0; put < bytes.size();) {
    errno = 0;
    const ssize_t w =
        fault::PWrite(fd, bytes.data() + put, bytes.size() - put, off_t(at + put));
    if (w <= 0) {
      if (w == 0) errno = EIO;
      throw InOutError("Cannot write " + path + ": " + Reason());
    }
    put += size_t(w);
  }
}

// Copies `n` bytes of `in` at `from` to `out` at `to`: in the kernel where
// it can, else through a buffer of our own.
void CopyAt(int in, uint64_t from, int out, uint64_t to, uint64_t n,
            const std::string& path) {
  bool in_kernel = true;
  std::vector<char> buffer;
  while (n > 0) {
    if (in_kernel) {
      errno = 0;
      const ssize_t c = fault::CopyRange(in, off_t(from), out, off_t(to),
                                         size_t(std::min<uint64_t>(n, size_t{1} << 30)));
      if (c > 0) {
        from += uint64_t(c), to += uint64_t(c), n -= uint64_t(c);
        continue;
      }
      // Files or a file system the kernel cannot copy between.
      if (c < 0 &&
          (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        in_kernel = false;
        continue;
      }
      if (c == 0) errno = EIO;  // the table ended sooner than it was
      throw InOutError("Cannot write " + path + ": " + Reason());
    }
    buffer.resize(size_t{1} << 20);
    const size_t got = ReadAt(in, buffer.data(),
                              size_t(std::min<uint64_t>(n, buffer.size())), from, path);
    if (got == 0) {
      errno = EIO;
      throw InOutError("Cannot read " + path + ": " + Reason());
    }
    WriteAt(out, std::string_view(buffer.data(), got), to, path);
    from += got, to += got, n -= got;
  }
}

std::string StampOf(const struct stat& st) {
  return std::string(kStampVersion) + " " + std::to_string(st.st_size) + " " +
         std::to_string(st.st_mtim.tv_sec) + " " + std::to_string(st.st_mtim.tv_nsec);
}

// Whether the stamp on `fd` vouches for the file as it is now.
bool Stamped(int fd, const struct stat& st) {
  char value[96];
  const ssize_t n = fault::GetAttribute(fd, kStampName, value, sizeof value);
  return n > 0 && std::string_view(value, size_t(n)) == StampOf(st);
}

// Whether the bytes from `body_at` to the end of the file are record
// blocks in the plain layout followed by the closing line, which begins
// at `closing_at`, ending the file.
bool BodyIsPlain(int fd, uint64_t body_at, uint64_t closing_at, uint64_t size,
                 const std::string& path) {
  std::vector<char> buffer(kScanView);
  uint64_t at = body_at;  // the file offset of buffer[0]
  size_t have = 0;
  for (;;) {
    if (have == buffer.size()) buffer.resize(buffer.size() * 2);  // one long block
    const size_t got =
        ReadAt(fd, buffer.data() + have, buffer.size() - have, at + have, path);
    have += got;
    const bool whole = at + have >= size;
    if (got == 0 && !whole) return false;  // shorter than it was
    const PlainBody body = ScanPlainBody(std::string_view(buffer.data(), have), whole);
    if (body.verdict == PlainBody::kClosing) return at + body.length == closing_at;
    if (body.verdict != PlainBody::kMore) return false;
    std::memmove(buffer.data(), buffer.data() + body.length, have - body.length);
    have -= body.length;
    at += body.length;
  }
}

// Whether the file system of `fd` can share extents between files, so
// that copy_file_range clones instead of copying: XFS (made with reflink),
// btrfs, bcachefs, OpenZFS 2.2 and OCFS2.
bool SharesExtents(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0x58465342:  // XFS
    case 0x9123683E:  // btrfs
    case 0xCA451A4E:  // bcachefs
    case 0x2FC12FC1:  // OpenZFS
    case 0x7461636F:  // OCFS2
      return true;
    default:
      return false;
  }
}

}  // namespace

void SetAppendCloning(AppendCloning when) {
  cloning = when;
}

uint64_t TablesCloned() {
  return cloned.load();
}

std::optional<WrittenTable> ProveWrittenTable(int fd, const std::string& path,
                                              bool scan_anywhere) {
  if (cloning == AppendCloning::kNever) return std::nullopt;
  struct stat st;
  errno = 0;
  if (fault::FStat(fd, &st) != 0)
    throw InOutError("Cannot examine " + path + ": " + Reason());
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  const uint64_t size = uint64_t(st.st_size);

  // The prolog line, then the header line, both ended by CR LF. The head
  // is read until the header's line end: a wide table's header is long.
  std::string head;
  const std::string prolog = std::string(kPrologLine) + std::string(kLineEnd);
  size_t lf = std::string::npos;
  while (head.size() < size) {
    const size_t had = head.size();
    head.resize(size_t(std::min<uint64_t>(size, std::max(kHead, 2 * had))));
    head.resize(had + ReadAt(fd, head.data() + had, head.size() - had, had, path));
    if (head.size() == had) break;
    if (head.size() >= prolog.size() && !head.starts_with(prolog)) return std::nullopt;
    lf = head.find('\n', std::max(prolog.size(), had));
    if (lf != std::string::npos) break;
  }
  if (!head.starts_with(prolog)) return std::nullopt;
  if (lf == std::string::npos || head[lf - 1] != '\r') return std::nullopt;
  WrittenTable table;
  table.header_at = prolog.size();
  table.body_at = lf + 1;
  table.header = head.substr(prolog.size(), lf - 1 - prolog.size());
  // A CR inside the header line is one the reader keeps; such a table is
  // left to the line by line pass.
  if (table.header.find('\r') != std::string::npos) return std::nullopt;
  const LineKinds kinds = ClassifyLine(table.header);
  if (!kinds.header || kinds.closing || kinds.record || kinds.record_end)
    return std::nullopt;

  // The closing line ends the file, right after the header or after a
  // record end line.
  if (size < table.body_at + kClosingLineEnded.size()) return std::nullopt;
  table.closing_at = size - kClosingLineEnded.size();
  const bool empty = table.closing_at == table.body_at;
  if (!empty && table.closing_at < table.body_at + kRecordEndLineEnded.size())
    return std::nullopt;
  std::string tail(empty ? kClosingLineEnded.size()
                         : kRecordEndLineEnded.size() + kClosingLineEnded.size(),
                   '\0');
  if (ReadAt(fd, tail.data(), tail.size(), size - tail.size(), path) != tail.size())
    return std::nullopt;
  if (!tail.ends_with(kClosingLineEnded) ||
      (!empty && !tail.starts_with(kRecordEndLineEnded)))
    return std::nullopt;

  if (empty || Stamped(fd, st)) return table;
  if (!scan_anywhere && cloning != AppendCloning::kAlways && !SharesExtents(fd))
    return std::nullopt;
  if (!BodyIsPlain(fd, table.body_at, table.closing_at, size, path)) return std::nullopt;
  return table;
}

void CloneWrittenTable(int in, const WrittenTable& table, int out,
                       std::string_view header, const std::string& path) {
  ++cloned;
  const uint64_t size = table.closing_at + kClosingLineEnded.size();
  const uint64_t old_length = table.body_at - table.header_at;
  const uint64_t new_length = header.size() + kLineEnd.size();
  uint64_t closing_at = table.closing_at;
  if (new_length == old_length) {
    // The whole file, so that its last block is shared too; then the
    // header's own bytes, where they differ.
    CopyAt(in, 0, out, 0, size, path);
    if (header != table.header) WriteAt(out, header, table.header_at, path);
  } else {
    // The prolog and the new header, then everything after the old one.
    std::string start = std::string(kPrologLine) + std::string(kLineEnd);
    start += header;
    start += kLineEnd;
    WriteAt(out, start, 0, path);
    CopyAt(in, table.body_at, out, start.size(), table.closing_at - table.body_at, path);
    closing_at = start.size() + (table.closing_at - table.body_at);
  }
  errno = 0;
  if (::lseek(out, off_t(closing_at), SEEK_SET) < 0)
    throw InOutError("Cannot write " + path + ": " + Reason());
}

void StampWrittenTable(int fd) {
  struct stat st;
  if (fault::FStat(fd, &st) != 0) return;
  const std::string stamp = StampOf(st);
  fault::SetAttribute(fd, kStampName, stamp.data(), stamp.size());
}

bool BlocksStayWritten(std::string_view blocks) {
  std::string probe(blocks);
  probe += kClosingLineEnded;
  const PlainBody body = ScanPlainBody(probe, true);
  return body.verdict == PlainBody::kClosing && body.length == blocks.size();
}

}  // namespace qv
