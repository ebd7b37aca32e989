#include "app/cli/csv_row_count.h"

#include <cstring>

#include "platform/byte_words.h"

namespace qv::app {

// Eight bytes at a time: the count is over the whole file, read in pieces
// of a megabyte. A CR LF counts once, at its LF: a CR counts where the
// byte after it is not an LF, which for the last byte of a piece is known
// only with the next.
void CsvRowCount::Add(const char* bytes, size_t n) {
  if (!n || quoted_) return;
  if (after_cr_ && bytes[0] != '\n') ++ends_;
  const char* const end = bytes + n;
  for (const char* p = bytes; p < end; p += 8) {
    const uint64_t word = WordAt(p, end);
    if (BytesEqual(word, '"')) {
      quoted_ = true;
      return;
    }
    const uint64_t lf = BytesEqual(word, '\n');
    uint64_t cr = BytesEqual(word, '\r');
    cr &= ~(lf >> 8);  // a CR the word's next byte, an LF, ends with it
    // A CR in the word's last byte is followed by the piece's next byte,
    // or, at the end of the piece, settled by the next piece.
    const size_t offset = size_t(p - bytes);
    const size_t held = n - offset < 8 ? n - offset : 8;
    const uint64_t last = uint64_t{0x80} << (8 * (held - 1));
    if ((cr & last) && (offset + held == n || bytes[offset + held] == '\n')) cr &= ~last;
    // Each mark is a byte's high bit: moved to its low bit, the marks add
    // up in the top byte of the product.
    ends_ += int64_t((((lf >> 7) + (cr >> 7)) * kByteOnes) >> 56);
  }
  const char last = bytes[n - 1];
  after_cr_ = last == '\r';
  open_ = last != '\n' && last != '\r';
}

std::optional<int64_t> CsvRowCount::Rows() const {
  if (quoted_) return std::nullopt;
  return ends_ + (after_cr_ ? 1 : 0) + (open_ ? 1 : 0);
}

}  // namespace qv::app
