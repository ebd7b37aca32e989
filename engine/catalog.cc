/*
 * Finds the table files of a folder and reads their headers and records. A description is built
 * from a scan: opening it stops at the header, and records are counted by calling Next() until it
 * returns false. Next() serves a block straight from the reader's buffer when it can and otherwise
 * through the grid's line reader, with the values in the same views either way. The cache lists
 * the headers first, then counts a table again unless its file identity matches the one
 * remembered.
 */
#include "engine/catalog.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/merge_markers.h"
#include "engine/table_files.h"
#include "engine/table_layout.h"
#include "platform/cancel.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace qv {

namespace {

std::vector<std::string> Strings(const StringList& list) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
  return out;
}

}  // namespace

std::vector<std::string> TableScan::FieldNameTexts() const {
  return Strings(grid_.FieldNames);
}
std::vector<std::string> TableScan::FieldTypeTexts() const {
  return Strings(grid_.FieldTypes);
}

TableScan::TableScan(const std::string& path) : source_(path) {
  std::string_view line;
  while (source_.ReadLine(line)) {
    const TStrGrid::LineKinds kinds = TStrGrid::ClassifyLine(line);
    if (kinds.header) {
      has_header_ = true;
      // The subtraction is done in 64 bits so that the smallest NextId cannot overflow; a NextId
      // of 8 gives a last id of 7.
      if (grid_.ParseHeaderLine(std::string(line)))
        last_id_ = static_cast<int32_t>(int64_t{grid_.NextId} - 1);
      return;
    }
    if (kinds.record) {
      // The reader is already past this line, so it is kept for the first Next(), which must take
      // it before anything else is read.
      pending_ = line;
      has_pending_ = true;
      return;
    }
  }
}

bool TableScan::Next() {
  std::string_view line;
  if (has_pending_) {
    has_pending_ = false;
    line = pending_;
  } else {
    // A record line TAB "<record>" CR LF followed by a block in the
    // written layout: the values are taken where they lie. A block is
    // seldom longer than the view; a longer one is peeked at further, one
    // not in that layout read line by line.
    constexpr size_t kBlockView = 4096;
    std::string_view bytes;
    // Peek takes nothing from the reader, so when the block turns out not to fit the layout, the
    // loop below starts from the same byte.
    source_.Peek(bytes, kBlockView);
    if (bytes.starts_with(kRecordLineEnded)) {
      // A block that needed more than the first view is a long one.
      const size_t had = bytes.size();
      const size_t length =
          PeekPlainBlock(source_, bytes, kRecordLineEnded.size(), grid_.ColCount, views_);
      long_ = bytes.size() != had;
      if (length) {
        raw_ = bytes.substr(0, kRecordLineEnded.size() + length);
        source_.SkipBytes(raw_.size());
        return true;
      }
    }
    for (;;) {
      if (!source_.ReadLine(line)) return false;
      if (TStrGrid::ClassifyLine(line).record) break;
      if (IsMergeMarkerLine(line)) markers_ = true;
    }
  }
  // The block's length is not measured on this path, so it is reported as long, and no raw bytes
  // are offered because they may differ from what writing the values would give.
  long_ = true;
  raw_ = {};
  grid_.ReadRecordBlock(source_, line, values_, nullptr);
  views_.resize(static_cast<size_t>(values_.Count()));
  for (int i = 0; i < values_.Count(); ++i)
    views_[static_cast<size_t>(i)] = values_.Get(i);
  return true;
}

std::string ListedTableName(const std::string& file) {
  return file.size() >= 4 ? file.substr(0, file.size() - 4) : file;
}

std::vector<std::string> TableFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const std::string& entry : ListFolder(folder)) {
    if (entry.size() <= 4 || entry[0] == '.') continue;
    if (!SameText(std::string_view(entry).substr(entry.size() - 4), kTableExtension))
      continue;
    struct stat info;
    // stat follows links, so a link to a regular file is listed; the path is joined without a
    // separator, so the folder has to end with one.
    if (::stat((folder + entry).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    files.push_back(entry);
  }
  // Byte order: "B.xml" comes before "a.xml".
  std::sort(files.begin(), files.end());
  return files;
}

std::string FindTable(const std::string& folder, const std::string& name) {
  if (!IsSafeTableName(name)) return "";
  TStrGrid grid;
  grid.DataBasePath = folder;
  return grid.FindTableFile(TableFileName(name));
}

TableInfo DescribeTable(const std::string& folder, const std::string& file,
                        bool count_records) {
  TableInfo info;
  info.file = file;
  info.name = ListedTableName(file);
  TableScan scan(folder + file);
  info.fields = scan.FieldNameTexts();
  info.types = scan.FieldTypeTexts();
  if (count_records) {
    int64_t count = 0;
    while (scan.Next()) ++count;
    info.records = count;
    info.markers = scan.HoldsMarkers();
  }
  return info;
}

std::vector<TableInfo> DescribeTables(const std::string& folder, bool count_records) {
  std::vector<TableInfo> tables;
  for (const std::string& file : TableFiles(folder))
    tables.push_back(DescribeTable(folder, file, count_records));
  return tables;
}

std::vector<TableInfo> ListTables(const std::string& folder, bool count_records) {
  std::vector<TableInfo> tables;
  for (const std::string& file : TableFiles(folder)) {
    try {
      tables.push_back(DescribeTable(folder, file, count_records));
    } catch (const CancelledError&) {
      // Rethrown so that a stop request ends the listing instead of becoming one table's fault.
      throw;
    } catch (const std::exception& e) {
      TableInfo info;
      info.file = file;
      info.name = ListedTableName(file);
      info.fault = e.what();
      tables.push_back(std::move(info));
    }
  }
  return tables;
}

std::vector<TableInfo> CatalogCache::Describe(const std::string& folder) {
  // Counts are kept by file name alone, so those of another folder could be taken for this one's.
  if (folder != folder_) {
    counted_.clear();
    folder_ = folder;
  }
  std::vector<TableInfo> tables = ListTables(folder, false);
  // Built afresh on each call, so that tables no longer in the folder drop out when it replaces
  // counted_.
  std::map<std::string, Counted> counted;
  for (TableInfo& table : tables) {
    if (!table.fault.empty()) continue;
    // Taken before the count, so that a change made while it reads is
    // counted again next time. A link is followed to the table it names.
    std::optional<FileIdentity> identity = FileIdentity{};
    // Without an identity there is nothing to compare later, so such a table is counted on every
    // call and not remembered.
    if (KindOf(folder + table.file, nullptr, &*identity) != FileKind::kRegular)
      identity.reset();
    const auto known = counted_.find(table.file);
    if (identity && known != counted_.end() && known->second.identity == *identity) {
      table.records = known->second.records;
      table.markers = known->second.markers;
    } else {
      try {
        const TableInfo counted_now = DescribeTable(folder, table.file, true);
        table.records = counted_now.records;
        table.markers = counted_now.markers;
      } catch (const CancelledError&) {
        throw;
      } catch (const std::exception& e) {
        table.fault = e.what();
        // A failed count is not remembered, so the next call tries again; going on here also
        // avoids reading the empty records below.
        continue;
      }
    }
    if (identity) counted[table.file] = Counted{*identity, *table.records, table.markers};
  }
  counted_ = std::move(counted);
  return tables;
}

}  // namespace qv
