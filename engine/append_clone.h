// The short way of a change that only adds record blocks (INSERT, a run of
// INSERTs, an import into an existing table): instead of copying the
// table line by line, the new table file is made a copy of the old one in
// the kernel (copy_file_range, which on a file system that shares extents
// shares the blocks and writes next to nothing), the header line is
// patched in place, and the new blocks and the closing line are written
// over the old closing line. The bytes are exactly those the line by line
// pass writes, which is why it is taken only for a table provably in the
// layout the engine writes:
//
//   the prolog line, the header line, record blocks whose lines hold no
//   header or closing mark, the closing line last; every line ended by
//   CR LF.
//
// What follows the header line is proved, in constant time, by the stamp
// a change taking this way leaves on the file it writes: an extended
// attribute holding the file's size and time of last change as they were
// once it was whole. Any later write of the file changes its time, so a
// stamp that still matches vouches for bytes the engine wrote. A table
// without a valid stamp is scanned (ScanPlainBody) on a file system that
// shares extents, where the copy then costs next to nothing. Where the
// copy writes every byte anew, a scan before it would cost more than the
// line by line pass, which reads, looks at and writes each byte once:
// such a table takes that pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Where the lines of a table in the written layout stand.
struct WrittenTable {
  uint64_t header_at = 0;   // the header line begins here, after the prolog
  uint64_t body_at = 0;     // the first record block (or closing line) begins here
  uint64_t closing_at = 0;  // the closing line begins here and ends the file
  std::string header;       // the header line, without its line end
};

// Whether the table open for reading at `fd` (read at places, its
// position left alone) is in the written layout, and where its lines
// stand. Nothing when it is not, or cannot be shown to be; a read that
// fails raises InOutError. `path` names the file in messages. An
// unstamped table is scanned only where the short way pays (see above),
// unless `scan_anywhere`: a run of INSERTs, whose other way is one pass
// per statement, scans it on any file system.
std::optional<WrittenTable> ProveWrittenTable(int fd, const std::string& path,
                                              bool scan_anywhere = false);

// Makes the new, empty file open for writing at `out` the table of `in`
// with the header line `header` (without its line end): a copy of `in`
// whose header is patched in place when it keeps its length, and written
// with everything after it otherwise. Leaves the position of `out` where
// the closing line of `in` stands in it, for the new blocks and the
// closing line to be written there. Raises InOutError when a call fails.
void CloneWrittenTable(int in, const WrittenTable& table, int out,
                       std::string_view header, const std::string& path);

// Leaves on the file open at `fd`, once its last byte is written, the
// stamp that vouches for its layout. A file system that keeps no extended
// attributes keeps no stamp, which only costs the next change a scan.
void StampWrittenTable(int fd);

// Whether `blocks` (record blocks, each line ended by CR LF) keep a table
// in the written layout when they are added before its closing line.
bool BlocksStayWritten(std::string_view blocks);

// Tests only: whether changes take the short way: never, for stamped
// tables and on file systems that share extents (the default), or for
// every table in the written layout; and how many tables it has made.
enum class AppendCloning { kNever, kWhereItPays, kAlways };
void SetAppendCloning(AppendCloning when);
uint64_t TablesCloned();

}  // namespace qv
