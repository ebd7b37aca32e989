// The edge between the engine's 8-bit text and SQLite's UTF-8. Table
// files, scripts and results on the engine's side are Latin-1: every byte
// one letter. SQLite holds text as UTF-8, so values, names and the script
// are turned into UTF-8 on their way in and back into Latin-1 on their way
// out; positions in SQLite's text are mapped back to the script's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/latin1_utf8.h"

namespace qv::fullsql {

// On the way in, text is made UTF-8 by Latin1ToUtf8 (platform/latin1_utf8.h).

// `utf8` as Latin-1. A character beyond Latin-1 (a function may make one,
// such as char(8364)) becomes "?"; a byte that starts no valid UTF-8
// character is taken as the Latin-1 letter it is, so that text which was
// never UTF-8 (a blob cast to text) keeps its bytes.
std::string ToLatin1(std::string_view utf8);

// The byte of the Latin-1 text that `utf8_offset` of its UTF-8 form
// falls in (Latin1ToUtf8(latin1) is that form).
size_t Latin1Offset(std::string_view latin1, size_t utf8_offset);

}  // namespace qv::fullsql
