// Latin-1 text as UTF-8, for the edges where the engine's 8-bit text meets
// programs that hold UTF-8: the terminal, SQLite, files written for other
// programs. Every byte below 0x80 stays as it is; every other byte becomes
// the two bytes of its Latin-1 letter.
#pragma once

#include <string>
#include <string_view>

namespace qv {

void AppendLatin1AsUtf8(std::string& out, std::string_view latin1);
std::string Latin1ToUtf8(std::string_view latin1);

}  // namespace qv
