// Eight bytes at a time. Table files are made of short lines, where the
// start-up cost of a library search (memchr, memcmp) is more than the
// search itself; handling the bytes of a line eight at a time in one
// 64-bit word does the same work in a few instructions with no branch per
// byte. Words are little-endian: the first byte of the text is the lowest
// byte of the word, so the lowest set bit of a mask names the first match.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qv {

inline constexpr uint64_t kByteOnes = 0x0101010101010101ull;   // 0x01 in every byte
inline constexpr uint64_t kByteLows = 0x7f7f7f7f7f7f7f7full;   // the low seven bits
inline constexpr uint64_t kByteHighs = 0x8080808080808080ull;  // the high bit

// The (up to) eight bytes at `p` before `end` as one word, zeros past
// `end`. Never reads past `end`, so it is safe at the end of a buffer.
inline uint64_t WordAt(const char* p, const char* end) {
  const size_t n = size_t(end - p);
  uint64_t word = 0;
  if (n >= 8) {
    std::memcpy(&word, p, 8);
  } else if (n >= 4) {
    // Two loads of four that overlap: the shared bytes land on themselves.
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, end - 4, 4);
    word = lo | (uint64_t(hi) << (8 * (n - 4)));
  } else if (n > 0) {
    auto byte = [p](size_t i) {
      return uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    };
    word = byte(0) | byte(n / 2) | byte(n - 1);
  }
  return word;
}

// The high bit of every byte of `word` equal to `c`, and no other bit.
// A byte equal to `c` is zero after the XOR; adding 0x7f to the low seven
// bits of a byte sets its high bit unless they are all zero, and OR-ing
// in the byte itself catches one whose high bit alone was set. So exactly
// the zero bytes are left with a clear high bit, which the NOT turns into
// the mark. (No carry crosses from one byte into the next.)
inline uint64_t BytesEqual(uint64_t word, char c) {
  const uint64_t x = word ^ (kByteOnes * static_cast<unsigned char>(c));
  return ~(((x & kByteLows) + kByteLows) | x | kByteLows);
}

// `word` with a-z upper-cased, all eight bytes at once: a byte below 0x80
// whose low seven bits lie in a-z gets its 0x20 bit cleared. Adding
// 0x80 - 'a' to the low seven bits sets the high bit from 'a' on, adding
// 0x80 - 'z' - 1 sets it past 'z'; a byte of 0x80 or more is left out, as
// upper-casing touches only a-z.
inline uint64_t UpperWord(uint64_t word) {
  const uint64_t low7 = word & kByteLows;
  const uint64_t from_a = low7 + kByteOnes * (0x80 - 'a');
  const uint64_t past_z = low7 + kByteOnes * (0x80 - 'z' - 1);
  const uint64_t lower = from_a & ~past_z & ~word & kByteHighs;
  return word ^ (lower >> 2);
}

// The first eight bytes of `text` as a word, zeros past its end: a text to
// compare a word with.
constexpr uint64_t PackWord(std::string_view text) {
  uint64_t word = 0;
  for (size_t i = 0; i < text.size() && i < 8; ++i)
    word |= uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
  return word;
}

// A mask of the first `n` bytes of a word (all eight for n >= 8).
constexpr uint64_t FirstBytes(int n) {
  return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
}

}  // namespace qv
