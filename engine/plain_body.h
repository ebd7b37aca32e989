// A quick look at the record blocks of a table file for INSERT: which of
// the bytes after the header line the rewrite pass would copy unchanged,
// line for line, so that they can be copied as raw bytes instead of being
// read line by line, and where the closing line begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

struct PlainBody {
  enum Verdict : uint8_t {
    kClosing,  // the closing line begins at `length`
    kMore,     // plain up to `length`; the bytes after it need a look
    kStop,     // plain up to `length`; the lines after it take the pass
  };
  Verdict verdict = kStop;
  size_t length = 0;
};

// Looks at `bytes`, which begin at a line start right after the header
// line or after a record end line, so no record block is open there.
// `whole` tells that no bytes follow them in the file. The bytes before
// `length` are whole lines that
//  - hold neither "<TABLE" nor "</TABLE" (a-z upper-cased): no line the
//    pass would take for a header or a closing line;
//  - all end in CR LF, as the pass writes them;
//  - end with a line that ends in TAB "</record>" CR LF (a record end
//    line), or are none, so that again no record block is open after them.
// With kClosing, the line at `length` holds "</TABLE" from its first byte
// on: the closing line, outside any record block.
PlainBody ScanPlainBody(std::string_view bytes, bool whole);

}  // namespace qv
