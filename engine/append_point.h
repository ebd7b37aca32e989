// Where a change that adds record blocks to a table puts them: just before
// the table's closing line, found by a rewrite pass that copies every
// other line as it stands. INSERT and the runner's import both add records
// so, and both follow the pass through the table with an AppendPoint.
//
// Field lines are copied as they are, so a stored value holding "<table"
// or "</table" must not be taken for the header or the closing line: only
// lines outside record blocks count, and only the first header line. A
// closing line inside a block is a block cut short before its record end
// line; the record end line is written first, so that the new records are
// blocks of their own and the values of the short block read as they did.
#pragma once

#include <string_view>

#include "platform/text_file.h"

namespace qv {

class AppendPoint {
 public:
  enum Kind { kOther, kHeader, kClosing };

  // What `line`, the next line the pass read, is to the change: the first
  // header line outside a block, a closing line where the new blocks go,
  // or any other line, which the pass copies.
  Kind Classify(std::string_view line);

  // Right after the header line has been written: copies as raw bytes the
  // record blocks that follow, as far as a quick look at them finds
  // nothing the pass would handle, normally up to the closing line.
  void CopyPlainBody(TextReader& source);

  // At a closing line, before the new blocks are written: ends the block
  // the closing line cut short, if it did.
  void OpenForBlocks(TextWriter& target);

  // Whether a closing line has been met.
  bool Reached() const { return reached_; }

 private:
  bool in_block_ = false;
  bool header_seen_ = false;
  bool cut_short_ = false;
  bool reached_ = false;
};

}  // namespace qv
