#include "engine/append_point.h"

#include <cstddef>

#include "engine/plain_body.h"
#include "engine/str_grid.h"
#include "engine/table_layout.h"
#include "platform/text.h"

namespace qv {

namespace {

// Whether the first thing on `line` after blanks is the closing line's
// mark, any case.
bool StartsWithClosingTag(std::string_view line) {
  const size_t at = line.find_first_not_of(" \t");
  return at != std::string_view::npos &&
         SameText(line.substr(at, kClosingMark.size()), kClosingMark);
}

}  // namespace

AppendPoint::Kind AppendPoint::Classify(std::string_view line) {
  const TStrGrid::LineKinds kinds = TStrGrid::ClassifyLine(line);
  if (kinds.header && !in_block_ && !header_seen_) {
    header_seen_ = true;
    return kHeader;
  }
  // A field line holding "</table" starts with its field tag.
  cut_short_ = kinds.closing && in_block_ && StartsWithClosingTag(line);
  if (((kinds.closing && !in_block_) || cut_short_) &&
      (every_closing_line_ || !reached_)) {
    in_block_ = false;
    reached_ = true;
    return kClosing;
  }
  if (kinds.record_end)
    in_block_ = false;
  else if (kinds.record)
    in_block_ = true;
  return kOther;
}

bool AppendPoint::Handle(std::string_view line, TextReader& source, TextWriter& target,
                         const HeaderStep& header, const BlocksStep& blocks) {
  switch (Classify(line)) {
    case kHeader:
      header(line, source, target);
      CopyPlainBody(source);
      return true;
    case kClosing:
      OpenForBlocks(target);
      blocks(target);
      target.WriteLine(line);
      return true;
    case kOther:
      break;
  }
  return false;
}

void AppendPoint::CopyPlainBody(TextReader& source) {
  // Looked at in views of at least this many bytes: a record block is
  // short, so each view copies nearly all of its bytes.
  constexpr size_t kView = size_t{1} << 16;
  std::string_view bytes;
  for (;;) {
    const bool more = source.Peek(bytes, kView);
    const PlainBody body = ScanPlainBody(bytes, !more);
    source.KeepBytes(body.length);
    // It stops after a record end line, so the pass goes on line by line,
    // outside any record block, with whatever follows.
    if (body.verdict != PlainBody::kMore || body.length == 0) break;
  }
  in_block_ = false;
}

void AppendPoint::OpenForBlocks(TextWriter& target) {
  if (cut_short_) target.WriteLine(kRecordEndLine);
  cut_short_ = false;
}

}  // namespace qv
