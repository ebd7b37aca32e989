// DELETE and UPDATE: both rewrite the table through the rewrite pass. The
// header line builds the WHERE condition; each record block is read whole
// and tested; a block that does not qualify is copied as it was read, a
// qualifying one is left out (DELETE) or written with one field changed
// (UPDATE). Every other line is copied unchanged. Only the block being
// handled is held in memory, so a table of any size is one forward pass.
// Copied lines, blocks that do not qualify included, are kept in the
// reader's buffer and go out as they were read in stretches of bytes.
#include <algorithm>
#include <string>

#include "engine/cause.h"
#include "engine/change_chunks.h"
#include "engine/eval.h"
#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "engine/table_codec.h"
#include "engine/table_layout.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace qv {

namespace {

using RecordStep = void (TStrGrid::*)(std::string_view, TextReader&, TextWriter&);

// What a change made of its table when its WHERE test failed on some
// records, each of them reported and kept as it was: "4 records changed;
// 1 left as it was (id 6: ...)", naming the first that failed.
std::string PartlyMade(int64_t made, const char* verb, const tEval& where) {
  const int64_t left = where.FailedTests;
  return std::to_string(made) + (made == 1 ? " record " : " records ") + verb + "; " +
         std::to_string(left) +
         (left == 1 ? " left as it was (" : " left as they were (first ") +
         where.FirstFailedRecord + ": " + where.FirstFailureReason + ")";
}

// The pass both statements share; they differ only in `record_step`.
// Whatever fails inside the pass has been logged by it; the statement then
// reports the last error, and so does a statement that follows an earlier
// failure of the same run, since LastError is cleared only when a run
// begins.
void RunChange(TStrGrid& grid, RecordStep record_step) {
  bool header_seen = false;
  const bool written = grid.RewritePass(
      [&grid, record_step, &header_seen](std::string_view line, TextReader& source,
                                         TextWriter& target) {
        const TStrGrid::LineKinds kinds = TStrGrid::ClassifyLine(line);
        // Only the first header line counts, as for SELECT and INSERT: a
        // later line that looks like one is a stored value (which may hold
        // a CR before its "<") and is copied as it stands.
        if (kinds.header && !header_seen) {
          header_seen = true;
          grid.ChangeHeaderStep(std::string(line));
          return false;  // the header line is written back as it was read
        }
        if (kinds.record) {
          (grid.*record_step)(line, source, target);
          return true;
        }
        return false;
      });
  // A pass that failed left the table as it was.
  if (!written) grid.Changes = {};
  // One that completed although tests failed says what it made: its
  // error alone would read as if nothing had changed.
  if (written && grid.Where && grid.Where->FailedTests > 0) {
    const bool removes = record_step == &TStrGrid::DeleteRecord;
    CurrentLog().AddCause(
        PartlyMade(removes ? grid.Changes.removed : grid.Changes.changed,
                   removes ? "removed" : "changed", *grid.Where));
  }
  grid.FinishStatement();
}

}  // namespace

namespace {

// The view a block in the written layout is looked for in: a record block
// is short, so nearly every one lies in it whole.
constexpr size_t kBlockView = 4096;
// The first chunk of a run of blocks handed to the workers; the chunks
// after it double up to ChangeChunkSize().
constexpr size_t kFirstChunk = size_t{64} << 10;

}  // namespace

bool TStrGrid::QualifyingBlock(TextReader& source) {
  // A block not in the written layout is read line by line. The peek that
  // found it so may have moved the buffer, and a view of the record line
  // with it; the line itself is still there to keep, and reading the
  // block does not look at it again.
  source.Mark();
  ReadRecordBlock(source, std::string_view(), block_values_, nullptr);
  if (RecordMatches(block_values_)) {
    source.Unmark();
    return true;
  }
  source.KeepMarked();
  return false;
}

// The record line just read, its block, and every block in the written
// layout straight after it. A block in that layout is tested where it
// lies in the reader's buffer, its values taken as views, and kept or
// passed over as raw bytes; the pass goes on line by line at the first
// line that is not the start of such a block.
void TStrGrid::ChangeRecords(TextReader& source, TextWriter& target, bool update) {
  std::string_view bytes;
  source.Peek(bytes, kBlockView);
  size_t length = PeekPlainBlock(source, bytes, 0, ColCount, block_views_);
  if (!length) {
    if (!QualifyingBlock(source)) return;
    if (update) {
      PrepareUpdate();
      block_values_.PutInPlace(update_field_, update_value_);
      WriteRecordBlock(target, block_values_, block_text_);
      ++Changes.changed;
    } else {
      ++Changes.removed;
    }
    return;
  }
  // The first block's record line was read by the pass; those of the
  // blocks after it are part of their bytes.
  size_t line = 0;
  // The bytes of the blocks handled here in a row: once they are many,
  // the blocks that follow go through the workers, chunk by chunk.
  size_t run = 0;
  const size_t warm_up = std::min(ChangeChunkSize(), kFirstChunk);
  for (;;) {
    if (RecordMatches(block_views_)) {
      if (update) {
        WriteUpdatedBlock(target, bytes.substr(line, length));
        ++Changes.changed;
      } else {
        ++Changes.removed;
      }
      source.SkipBytes(line + length);
    } else {
      if (line == 0) source.KeepLine();
      source.KeepBytes(line + length);
    }
    run += line + length;
    // The workers test records without reporting, which the condition
    // allows once a first test has prepared it.
    if (run >= warm_up && (!Where || Where->ReadyForQuietTests(ColCount))) {
      ChangeInChunks(source, target, update);
      run = 0;
    }
    source.Peek(bytes, kBlockView);
    if (!bytes.starts_with(kRecordLineEnded)) return;
    line = kRecordLineEnded.size();
    length = PeekPlainBlock(source, bytes, line, ColCount, block_views_);
    if (!length) return;
  }
}

void TStrGrid::ChangeInChunks(TextReader& source, TextWriter& target, bool update) {
  ChunkChange change;
  change.field_count = ColCount;
  change.where = Where.get();
  change.update = update;
  if (update && !update_known_) {
    // A statement that names no field of the table fails at its first
    // qualifying block, which the workers leave to this thread.
    try {
      PrepareUpdate();
    } catch (const ListIndexError&) {
    }
  }
  if (update && update_known_ && update_field_ >= 0 && update_field_ < ColCount) {
    change.update_known = true;
    change.update_field = size_t(update_field_);
    change.update_text = update_text_;
  }
  const int threads = ChunkWorkers::Threads();
  ChunkWorkers workers(change, threads);
  // Enough chunks in hand that no worker waits while this thread writes.
  const size_t depth = size_t(threads) + 2;
  const size_t largest = ChangeChunkSize();
  size_t size = std::min(largest, kFirstChunk);
  // The bytes after the last block end of the chunk last handed in: the
  // start of the next one.
  std::string tail;
  bool more = true;
  auto add = [&] {
    Chunk chunk = workers.Spare();
    // Room for the largest chunk and a block left over, made once: a room
    // grown a little at a time would double.
    const size_t room = tail.size() + size;
    if (chunk.bytes.size() < room)
      chunk.bytes.resize(std::max(room, largest + largest / 16));
    tail.copy(chunk.bytes.data(), tail.size());
    const size_t got = source.TakeBytes(chunk.bytes.data() + tail.size(), size);
    more = got == size;
    chunk.size = tail.size() + got;
    size_t cut = chunk.size;
    if (more) {
      constexpr std::string_view kEnd = "\n\t</record>\r\n";
      const size_t end = chunk.View().rfind(kEnd);
      if (end != std::string::npos) cut = end + kEnd.size();
    }
    tail.assign(chunk.bytes, cut, chunk.size - cut);
    chunk.size = cut;
    workers.Add(std::move(chunk));
    size = std::min(largest, size * 2);
  };
  while (more && workers.Pending() < depth) add();
  Chunk chunk;
  ChunkResult result;
  while (workers.Pending()) {
    workers.Take(chunk, result);
    // A chunk's result holds only when the one before was handled whole:
    // then the chunk begins at a block, as its worker took it to.
    const std::string_view in = chunk.View();
    const bool whole = result.handled == in.size();
    Changes.removed += result.removed;
    Changes.changed += result.changed;
    if (result.left.empty()) {
      target.WriteOwned(result.out);
    } else {
      const std::string_view out = result.out;
      size_t from = 0;
      for (const ChunkResult::Left& left : result.left) {
        target.WriteRaw(out.substr(from, left.out_at - from));
        from = left.out_at;
        ChangeLeftBlock(target, in.substr(left.begin, left.end - left.begin), update);
      }
      target.WriteRaw(out.substr(from));
    }
    if (!whole) {
      // The pass reads on, line by line, from the first bytes not handled.
      std::string rest(in.substr(result.handled));
      for (const Chunk& later : workers.Drop()) rest += later.View();
      rest += tail;
      source.GiveBack(rest);
      return;
    }
    workers.Recycle(std::move(chunk), std::move(result.out));
    // The next chunks are read once this one is handed to the writing
    // thread, which then writes it meanwhile.
    while (more && workers.Pending() < depth) add();
  }
  source.GiveBack(tail);
}

void TStrGrid::ChangeLeftBlock(TextWriter& target, std::string_view block, bool update) {
  const std::string_view body = block.substr(kRecordLineEnded.size());
  qv::ReadPlainBlock(body, ColCount, block_views_);
  if (!RecordMatches(block_views_)) {
    target.WriteRaw(block);
  } else if (update) {
    WriteUpdatedBlock(target, body);
    ++Changes.changed;
  } else {
    ++Changes.removed;
  }
}

// A block in the written layout holds its values as WriteRecordBlock
// writes them (no LF, no "<"), so the changed block is its bytes with the
// one value replaced, after the record line in the written layout.
void TStrGrid::WriteUpdatedBlock(TextWriter& target, std::string_view block) {
  PrepareUpdate();
  if (size_t(update_field_) >= block_views_.size())
    throw ListIndexError("List index out of bounds (" + std::to_string(update_field_) +
                         ")");
  const std::string_view value = block_views_[size_t(update_field_)];
  const size_t begin = size_t(value.data() - block.data());
  target.WriteRaw(kRecordLineEnded);
  target.WriteRaw(block.substr(0, begin));
  target.WriteRaw(update_text_);
  target.WriteRaw(block.substr(begin + value.size()));
}

void TStrGrid::ExecDelete() {
  UseCondition();
  RunChange(*this, &TStrGrid::DeleteRecord);
}

void TStrGrid::ExecUpdate() {
  UseCondition();
  // A new value its field cannot read is refused before the pass, so
  // that no record takes it and the table stays as it was.
  if (RefuseValue(UpdateValueFault())) return;
  RunChange(*this, &TStrGrid::UpdateRecord);
}

// The lastid attribute is read but not used: neither statement hands out
// ids. A lastid that is not a whole number, or an empty condition, throws
// here, before the header line is written, and so fails the pass.
void TStrGrid::ChangeHeaderStep(const std::string& line) {
  update_known_ = false;
  ParseHeaderLine(line);
  Where = BuildCondition();
}

// A qualifying block is simply not written.
void TStrGrid::DeleteRecord(std::string_view, TextReader& source, TextWriter& target) {
  ChangeRecords(source, target, false);
}

void TStrGrid::UpdateRecord(std::string_view, TextReader& source, TextWriter& target) {
  ChangeRecords(source, target, true);
}

// Token 3 names the field, token 5 is the new value, stored as it stands
// once one leading and one trailing quote are taken off. A missing token
// or a field name the table lacks throws ListIndexError, which fails the
// pass; this is found at the first qualifying block. The changed block is
// written in the standard layout with one line per field, so fields
// missing from a short block become empty values.
void TStrGrid::PrepareUpdate() {
  if (update_known_) return;
  // UPDATE, the table, SET, the field, "=", the value.
  if (Parser.Count() <= 3)
    throw ListIndexError("the statement ends before its field to set");
  if (Parser.Count() <= 5)
    throw ListIndexError("the statement ends before its new value");
  update_value_ = StripQuotes(Parser.Get(5));
  update_field_ = UpperFieldNames.IndexOf(UpperCase(Parser.Get(3)));
  if (update_field_ < 0)
    throw ListIndexError(NoSuchField(TableFile, Parser.Get(3), FieldNames));
  // The value as WriteRecordBlock writes it: each LF, and a CR right
  // before it, as a blank.
  update_text_ = update_value_;
  for (size_t k = 0; k < update_text_.size(); ++k)
    if (update_text_[k] == '\n' ||
        (update_text_[k] == '\r' && k + 1 < update_text_.size() &&
         update_text_[k + 1] == '\n'))
      update_text_[k] = ' ';
  update_known_ = true;
}

}  // namespace qv
