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

#include <functional>
#include <string_view>

#include "platform/text_file.h"

namespace qv {

class AppendPoint {
 public:
  enum Kind { kOther, kHeader, kClosing };

  // With `every_closing_line` false only the first closing line takes the
  // new blocks; INSERT writes its record before each one.
  explicit AppendPoint(bool every_closing_line = true)
      : every_closing_line_(every_closing_line) {}

  // The pass's handling of `line` for a change that adds blocks: the
  // header line goes to `header`, which writes it (and may read the
  // table's fields from it), and the record blocks after it are copied as
  // they stand; at the closing line `blocks` writes the new blocks before
  // it. Returns false for any other line, which the pass copies.
  using HeaderStep =
      std::function<void(std::string_view line, TextReader& source, TextWriter& target)>;
  using BlocksStep = std::function<void(TextWriter& target)>;
  bool Handle(std::string_view line, TextReader& source, TextWriter& target,
              const HeaderStep& header, const BlocksStep& blocks);

  // Whether a closing line has been met.
  bool Reached() const { return reached_; }

 private:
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

  const bool every_closing_line_;
  bool in_block_ = false;
  bool header_seen_ = false;
  bool cut_short_ = false;
  bool reached_ = false;
};

}  // namespace qv
