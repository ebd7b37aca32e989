// The runner's edge between the terminal and the engine's 8-bit text.
// Table files hold Latin-1, so under a UTF-8 locale script text is turned
// from UTF-8 into Latin-1 before it runs and everything printed is turned
// back; a character Latin-1 lacks cannot be stored and stops the script
// before anything runs. Under any other locale, or with --raw, bytes pass
// as they are.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "app/cli/run_options.h"
#include "platform/latin1_utf8.h"

namespace qv::app {

// Whether the character set of the locale set up by setlocale(LC_ALL, "")
// is UTF-8.
bool LocaleIsUtf8();

// `text` from UTF-8 into Latin-1; a byte-order mark at its start is
// dropped. Raises UsageError naming the line (counted from 1) and the
// character for a character beyond Latin-1 or bytes that are not UTF-8.
std::string Utf8ToLatin1(std::string_view text);

// The same for one value, without the byte-order mark: appends the
// Latin-1 text to `out` and returns true, or returns false with `problem`
// saying what could not be converted (without a line).
bool AppendUtf8AsLatin1(std::string& out, std::string_view text, std::string& problem);

// Whether every byte of `text` is below 128: ASCII, the same in Latin-1
// and UTF-8.
inline bool IsAscii(std::string_view text) {
  // Eight bytes at a time: any high bit set in the words.
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    any |= word;
  }
  for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ull) == 0;
}

// How one run crosses the edge: `utf8` converts both ways.
struct TerminalText {
  bool utf8 = false;

  std::string In(std::string_view text) const {
    return utf8 ? Utf8ToLatin1(text) : std::string(text);
  }
  std::string Out(std::string_view text) const {
    return utf8 ? Latin1ToUtf8(text) : std::string(text);
  }
};

}  // namespace qv::app
