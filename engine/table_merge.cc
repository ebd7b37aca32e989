#include "engine/table_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/merge_markers.h"
#include "engine/table_codec.h"
#include "engine/table_layout.h"
#include "engine/table_records.h"
#include "engine/whole_number.h"
#include "platform/errors.h"
#include "platform/file_replace.h"
#include "platform/text_file.h"

namespace qv {
namespace {

// The folder part of `path`, ending in "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// A file with no name in the target's folder that holds the records as
// they are merged; the header, which names the last id, can only be
// written once they all are, and goes before them into the target.
class BodyFile {
 public:
  explicit BodyFile(const std::string& target) {
    const std::string folder = FolderOf(target);
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, removed at once.
      std::string name = folder + ".quorvane-merge-XXXXXX";
      fd_ = ::mkstemp(name.data());
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0)
      throw InOutError("cannot make a scratch file in " + folder + ": " +
                       std::strerror(errno));
    writer_ = std::make_unique<TextWriter>(fd_, target);
  }
  ~BodyFile() {
    writer_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;

  TextWriter& Writer() { return *writer_; }

  // Writes everything so far after `target`'s own lines.
  void CopyInto(TextWriter& target) {
    writer_->Close();
    if (::lseek(fd_, 0, SEEK_SET) != 0) throw InOutError("cannot read back the merge");
    std::string chunk(size_t{1} << 20, '\0');
    for (;;) {
      const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        throw InOutError("cannot read back the merge: " +
                         std::string(std::strerror(errno)));
      if (n == 0) break;
      target.WriteRaw(std::string_view(chunk.data(), static_cast<size_t>(n)));
    }
  }

 private:
  int fd_ = -1;
  std::unique_ptr<TextWriter> writer_;
};

// The ids of one file do not ascend: the streaming merge gives way to the
// one in memory.
struct NotInIdOrder {};
// New ids made the lastid longer than the header written before them.
struct LastIdGrew {};

// Writes the merged table: record blocks and conflicts as they are
// settled, theirs' additions kept for the end, then the whole file.
class MergeWriter {
 public:
  // Writes into `direct`, the new file itself, when given: the header goes
  // first with the lastid the headers give, and is mended in place at the
  // end when new ids raised it (see Finish). Otherwise the records go to a
  // file of their own and the header before them once it is known.
  MergeWriter(const std::string& target, TextWriter* direct, const TableShape& shape,
              MergeOutcome& outcome)
      : direct_(direct), shape_(shape), outcome_(outcome) {
    if (!direct_) body_.emplace(target);
  }

  // In a direct merge, writes the prolog and the header line naming the
  // last id seen so far, once every header has been seen.
  void Begin() {
    if (!direct_) return;
    direct_->WriteLine(kPrologLine);
    const std::string header = HeaderLine();
    direct_->WriteLine(header);
    const size_t at = header.rfind(kHeaderLastIdOpen);
    if (at != std::string::npos && header.ends_with(kHeaderEnd)) {
      digits_at_ = kPrologLine.size() + kLineEnd.size() + at + kHeaderLastIdOpen.size();
      digits_ =
          header.substr(at + kHeaderLastIdOpen.size(), header.size() - kHeaderEnd.size() -
                                                           at - kHeaderLastIdOpen.size());
    }
  }

  TextWriter& Writer() { return direct_ ? *direct_ : body_->Writer(); }

  void Record(const RecordValues& values) {
    WriteRecordBlock(Writer(), Strings(values), block_);
    ++outcome_.records;
  }
  // A record block in the written layout, as its bytes stand.
  void Block(std::string_view raw) {
    Writer().WriteRaw(raw);
    ++outcome_.records;
  }
  // `count` such blocks, one after the other.
  void Blocks(std::string_view raw, int64_t count) {
    Writer().WriteRaw(raw);
    outcome_.records += count;
  }
  void Line(const std::string& line) { Writer().WriteLine(line); }

  // A record ours and theirs each hold with other values in `fields`:
  // both blocks carry every settled field, and differ only there.
  void FieldConflict(const std::string& id, const RecordValues& ours,
                     const RecordValues& theirs, const std::vector<size_t>& fields) {
    std::string names;
    for (size_t i : fields) {
      if (!names.empty()) names += ", ";
      names += shape_.names[i];
    }
    Line(std::string(kMarkerOurs) + " (" + Named(id) + ": " + MarkerText(names) +
         " changed on both sides)");
    Record(ours);
    Line(std::string(kMarkerBetween));
    Record(theirs);
    Line(std::string(kMarkerTheirs));
    ++outcome_.conflicts;
  }
  // A record one side deleted and the other changed: the changed one
  // stands on its side, the other side is empty.
  void DeleteConflict(const std::string& id, const RecordValues* ours,
                      const RecordValues* theirs) {
    Line(std::string(kMarkerOurs) + " (" + Named(id) +
         (ours ? ": changed here, deleted in theirs)"
               : ": deleted here, changed in theirs)"));
    if (ours) Record(*ours);
    Line(std::string(kMarkerBetween));
    if (theirs) Record(*theirs);
    Line(std::string(kMarkerTheirs));
    ++outcome_.conflicts;
  }

  // A record only theirs added, written after ours'; with `renumber`, it
  // gets the next free id then.
  void Later(const RecordValues& values, bool renumber) {
    later_.push_back({values, renumber});
  }
  // An id in use or handed out on either side: new ids come after it.
  void SeeId(int64_t id) { top_id_ = std::max(top_id_, id); }
  void SeeId(const std::string& text) {
    if (std::optional<int64_t> id = RecordId(text)) {
      top_id_ = std::max(top_id_, *id);
      return;
    }
    try {
      top_id_ = std::max<int64_t>(top_id_, StrToInt(text));
    } catch (const ConvertError&) {
      // Not a number: no id a new one could meet.
    }
  }
  void SeeLastId(const std::optional<int32_t>& last_id) {
    if (last_id) top_id_ = std::max<int64_t>(top_id_, *last_id);
  }

  // Writes the records kept for the end and the closing line; in a merge
  // through a file of its own, then the whole file to `target`. In a
  // direct one, the lastid the header must name is then known: when it
  // has as many digits as the one written, Mend() puts it in place;
  // otherwise raises LastIdGrew, and the merge is made again the other way.
  void Finish(const std::string& target) {
    for (Kept& kept : later_) {
      if (kept.renumber) {
        if (top_id_ >= std::numeric_limits<int32_t>::max())
          throw InOutError("no id is left for a record both sides added as " +
                           kept.values[0]);
        const int64_t id = ++top_id_;
        outcome_.renumbered.push_back({kept.values[0], id});
        kept.values[0] = std::to_string(id);
      }
      Record(kept.values);
    }
    later_.clear();
    Writer().WriteLine(kClosingLine);
    if (direct_) {
      if (digits_at_ && std::to_string(top_id_) != digits_) {
        if (std::to_string(top_id_).size() != digits_.size()) throw LastIdGrew{};
        digits_ = std::to_string(top_id_);
        mend_ = true;
      }
      return;
    }
    ReplaceFile(target, [&](TextWriter& out) {
      out.WriteLine(kPrologLine);
      out.WriteLine(HeaderLine());
      body_->CopyInto(out);
    });
  }
  // What writes the lastid Finish found into the header of the new file
  // whose descriptor it is given; it outlives the writer.
  std::function<void(int)> Mender() const {
    if (!mend_) return [](int) {};
    return [digits = digits_, at = digits_at_](int fd) {
      if (::pwrite(fd, digits.data(), digits.size(), static_cast<off_t>(at)) !=
          static_cast<ssize_t>(digits.size()))
        throw InOutError("cannot write the header's lastid: " +
                         std::string(std::strerror(errno)));
    };
  }

 private:
  struct Kept {
    RecordValues values;
    bool renumber;
  };
  static std::string Named(const std::string& id) { return "id " + MarkerText(id); }
  StringList& Strings(const std::vector<std::string>& values) {
    list_.Clear();
    for (const std::string& v : values) list_.AddText(v);
    return list_;
  }

  std::string HeaderLine() const {
    StringList names, types;
    for (const std::string& name : shape_.names) names.AddText(name);
    for (const std::string& type : shape_.types) types.AddText(type);
    return BuildHeaderLine(names, types, static_cast<int32_t>(top_id_));
  }

  TextWriter* direct_;
  std::optional<BodyFile> body_;
  // Where the header's lastid digits stand in the new file (0: nowhere),
  // what they say, and whether they must be written again.
  size_t digits_at_ = 0;
  std::string digits_;
  bool mend_ = false;
  const TableShape& shape_;
  MergeOutcome& outcome_;
  std::vector<Kept> later_;
  int64_t top_id_ = -1;
  StringList list_;
  std::string block_;
};

// Settles one record of a table matched by id, given what each version
// holds of it (null where it has none).
void Settle(MergeWriter& out, const RecordValues* base, const RecordValues* ours,
            const RecordValues* theirs) {
  if (!base) {
    if (ours && theirs) {
      // Both added this id: the same record once, else theirs renumbered.
      out.Record(*ours);
      if (*ours != *theirs) out.Later(*theirs, true);
    } else if (ours) {
      out.Record(*ours);
    } else if (theirs) {
      out.Later(*theirs, false);
    }
    return;
  }
  if (!ours && !theirs) return;  // deleted on both sides
  if (!ours || !theirs) {
    const RecordValues* kept = ours ? ours : theirs;
    if (*kept != *base) out.DeleteConflict((*kept)[0], ours, theirs);
    return;  // otherwise deleted, as one side did and the other left it
  }
  RecordValues merged = *ours;
  std::vector<size_t> clash;
  for (size_t i = 0; i < merged.size(); ++i) {
    const std::string& b = (*base)[i];
    const std::string& o = (*ours)[i];
    const std::string& t = (*theirs)[i];
    if (o == b)
      merged[i] = t;
    else if (t != b && t != o)
      clash.push_back(i);
  }
  if (clash.empty()) {
    out.Record(merged);
    return;
  }
  RecordValues theirs_block = merged;
  for (size_t i : clash) theirs_block[i] = (*theirs)[i];
  out.FieldConflict(merged[0], merged, theirs_block, clash);
}

// One file's records in id order, each with the number of records before
// it of the same id; raises NotInIdOrder at the first that breaks it. The
// values stay where the reader has them until a record needs settling.
class IdStream {
 public:
  IdStream(RecordReader& reader, MergeWriter* seen) : reader_(reader), seen_(seen) {
    Advance();
  }
  bool Has() const { return has_; }
  std::string_view Raw() const { return reader_.Raw(); }
  const RecordValues& Values() {
    if (!copied_) {
      reader_.CopyValues(values_);
      copied_ = true;
    }
    return values_;
  }
  std::pair<int64_t, int> Key() const { return {id_, occurrence_}; }
  RecordReader& Reader() { return reader_; }
  // Records up to the one of `key` were taken from the reader's bytes by
  // the caller: that one stands as the last read.
  void Took(std::pair<int64_t, int> key) {
    id_ = key.first;
    occurrence_ = key.second;
    copied_ = false;
  }
  void Advance() {
    has_ = reader_.Next();
    copied_ = false;
    if (!has_) return;
    const std::optional<int64_t> id = RecordId(reader_.Views()[0]);
    if (!id || (started_ && *id < id_)) throw NotInIdOrder{};
    occurrence_ = started_ && *id == id_ ? occurrence_ + 1 : 0;
    id_ = *id;
    started_ = true;
    if (seen_) seen_->SeeId(id_);
  }

 private:
  RecordReader& reader_;
  MergeWriter* seen_;
  RecordValues values_;
  bool copied_ = false;
  bool has_ = false;
  bool started_ = false;
  int64_t id_ = 0;
  int occurrence_ = 0;
};

// How many bytes the three texts begin with alike.
size_t SameStart(std::string_view a, std::string_view b, std::string_view c) {
  const size_t n = std::min({a.size(), b.size(), c.size()});
  constexpr size_t kChunk = 256;
  size_t at = 0;
  while (at + kChunk <= n && std::memcmp(a.data() + at, b.data() + at, kChunk) == 0 &&
         std::memcmp(a.data() + at, c.data() + at, kChunk) == 0)
    at += kChunk;
  for (; at + 8 <= n; at += 8) {
    uint64_t x, y, z;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    std::memcpy(&z, c.data() + at, 8);
    if (const uint64_t differ = (x ^ y) | (x ^ z))
      return at + (__builtin_ctzll(differ) >> 3);
  }
  while (at < n && a[at] == b[at] && a[at] == c[at]) ++at;
  return at;
}

// Right after a record that all three files hold byte for byte alike, and
// that has been written: the records that follow alike in all three, as
// most of a big table's do, are copied on as one stretch of bytes, found
// with one comparison of the three files and one look at the base's
// blocks. That is what the merge does with them one at a time (a block
// the same on every side is written as it stands); so it takes only
// blocks in the written layout, as TableScan takes their bytes, whose ids
// keep the order, and leaves the first of any other to the merge, which
// reads it as before and so says what it says of it.
void CopyAlike(IdStream& b, IdStream& o, IdStream& t, int fields, MergeWriter& out,
               std::vector<std::string_view>& values) {
  constexpr size_t kView = 4096;
  std::pair<int64_t, int> key = b.Key();
  for (;;) {
    const std::string_view base = b.Reader().Ahead(kView);
    const std::string_view alike =
        base.substr(0, SameStart(base, o.Reader().Ahead(kView), t.Reader().Ahead(kView)));
    size_t taken = 0;
    int64_t count = 0;
    while (alike.substr(taken).starts_with(kRecordLineEnded)) {
      const size_t from = taken + kRecordLineEnded.size();
      const size_t length = ReadPlainBlock(alike.substr(from), fields, values);
      if (!length) break;
      const std::optional<int64_t> id = RecordId(values[0]);
      if (!id || *id < key.first) break;
      key = {*id, *id == key.first ? key.second + 1 : 0};
      taken = from + length;
      ++count;
    }
    if (!count) break;
    out.Blocks(alike.substr(0, taken), count);
    out.SeeId(key.first);
    for (IdStream* s : {&b, &o, &t}) {
      s->Reader().Pass(taken);
      s->Took(key);
    }
  }
}

// The merge of a keyed table whose three files all hold their ids in
// ascending order, one record of each in memory at a time. A record whose
// block is byte for byte the base's on one side is the other side's
// block, copied as it stands; only records both sides changed are read
// into values and settled field by field.
void MergeStreamed(RecordReader& base, RecordReader& ours, RecordReader& theirs,
                   MergeWriter& out) {
  IdStream b(base, nullptr), o(ours, &out), t(theirs, &out);
  std::vector<std::string_view> values;
  while (b.Has() || o.Has() || t.Has()) {
    std::pair<int64_t, int> key{std::numeric_limits<int64_t>::max(), 0};
    for (IdStream* s : {&b, &o, &t})
      if (s->Has()) key = std::min(key, s->Key());
    const bool in_b = b.Has() && b.Key() == key;
    const bool in_o = o.Has() && o.Key() == key;
    const bool in_t = t.Has() && t.Key() == key;
    if (in_b && in_o && in_t && !b.Raw().empty() && !o.Raw().empty() &&
        !t.Raw().empty() && (o.Raw() == b.Raw() || t.Raw() == b.Raw())) {
      const bool alike = o.Raw() == b.Raw() && t.Raw() == b.Raw();
      out.Block(o.Raw() == b.Raw() ? t.Raw() : o.Raw());
      if (alike)
        CopyAlike(b, o, t, static_cast<int>(b.Reader().Views().size()), out, values);
    } else if (in_o && !in_b && !in_t && !o.Raw().empty()) {
      out.Block(o.Raw());
    } else {
      Settle(out, in_b ? &b.Values() : nullptr, in_o ? &o.Values() : nullptr,
             in_t ? &t.Values() : nullptr);
    }
    if (in_b) b.Advance();
    if (in_o) o.Advance();
    if (in_t) t.Advance();
  }
}

struct KeyHash {
  size_t operator()(const std::pair<std::string, int>& key) const {
    return std::hash<std::string>()(key.first) * 31 + static_cast<size_t>(key.second);
  }
};
using IdKey = std::pair<std::string, int>;

// A whole file in memory, each record under its id and occurrence.
struct LoadedFile {
  std::vector<RecordValues> records;
  std::vector<IdKey> keys;
  std::unordered_map<IdKey, size_t, KeyHash> index;
  std::vector<bool> used;

  LoadedFile(RecordReader& reader, MergeWriter* seen) {
    std::unordered_map<std::string, int> count;
    RecordValues values;
    while (reader.Next(values)) {
      IdKey key{values[0], count[values[0]]++};
      if (seen) seen->SeeId(values[0]);
      index.emplace(key, records.size());
      keys.push_back(std::move(key));
      records.push_back(values);
    }
    used.assign(records.size(), false);
  }
  // The record under `key`, marked as used; null when there is none.
  const RecordValues* Take(const IdKey& key) {
    const auto found = index.find(key);
    if (found == index.end()) return nullptr;
    used[found->second] = true;
    return &records[found->second];
  }
};

// The merge of a keyed table whose ids are in no order: ours' records in
// their order, then what only the base still holds, then theirs' own.
void MergeInMemory(RecordReader& base, RecordReader& ours, RecordReader& theirs,
                   MergeWriter& out) {
  LoadedFile b(base, nullptr), t(theirs, &out);
  std::unordered_map<std::string, int> count;
  RecordValues o;
  while (ours.Next(o)) {
    out.SeeId(o[0]);
    const IdKey key{o[0], count[o[0]]++};
    Settle(out, b.Take(key), &o, t.Take(key));
  }
  for (size_t i = 0; i < b.records.size(); ++i)
    if (!b.used[i]) Settle(out, &b.records[i], nullptr, t.Take(b.keys[i]));
  for (size_t i = 0; i < t.records.size(); ++i)
    if (!t.used[i]) Settle(out, nullptr, nullptr, &t.records[i]);
}

// The merge of a table matched by whole records, where a record is only
// ever added or deleted: how many copies of each record the result holds
// is settled from the three counts, the part of a change both sides made
// counting once.
void MergeByRecords(RecordReader& base, RecordReader& ours, RecordReader& theirs,
                    MergeWriter& out) {
  struct Counts {
    int64_t base = 0, ours = 0, theirs = 0, written = 0, extra = 0;
  };
  std::map<RecordValues, Counts> counts;
  RecordValues values;
  while (base.Next(values)) ++counts[values].base;
  // Each record as it came, by its entry of the map (whose entries stay
  // where they are), so that it is not looked up again.
  using Entry = std::pair<const RecordValues, Counts>;
  std::vector<Entry*> ours_order, theirs_order;
  while (ours.Next(values)) {
    Entry& entry = *counts.try_emplace(values).first;
    ++entry.second.ours;
    ours_order.push_back(&entry);
  }
  while (theirs.Next(values)) {
    Entry& entry = *counts.try_emplace(values).first;
    ++entry.second.theirs;
    theirs_order.push_back(&entry);
  }
  for (auto& [record, c] : counts) {
    const int64_t d_ours = c.ours - c.base, d_theirs = c.theirs - c.base;
    int64_t result;
    if ((d_ours >= 0) == (d_theirs >= 0))
      result = c.base + (std::abs(d_ours) > std::abs(d_theirs) ? d_ours : d_theirs);
    else
      result = c.base + d_ours + d_theirs;
    result = std::max<int64_t>(result, 0);
    c.extra = std::max<int64_t>(result - c.ours, 0);
    c.written = result;  // how many of ours' copies stay
  }
  for (Entry* entry : ours_order) {
    if (entry->second.written > 0) {
      out.Record(entry->first);
      --entry->second.written;
    }
  }
  for (Entry* entry : theirs_order) {
    if (entry->second.extra > 0) {
      out.Record(entry->first);
      --entry->second.extra;
    }
  }
}

// Two versions with other fields: ours whole, marked.
void MergeFieldLists(const TableShape& ours_shape, const TableShape& theirs_shape,
                     RecordReader& ours, MergeWriter& out) {
  auto fields = [](const TableShape& shape) {
    std::string text = "fields ";
    for (size_t i = 0; i < shape.names.size(); ++i)
      text += (i ? "," : "") + shape.names[i];
    text += " types ";
    for (size_t i = 0; i < shape.types.size(); ++i)
      text += (i ? "," : "") + shape.types[i];
    return MarkerText(text);
  };
  out.Line(std::string(kMarkerOurs) +
           " (the table was made anew with other fields; ours is kept)");
  out.Line(fields(ours_shape));
  out.Line(std::string(kMarkerBetween));
  out.Line(fields(theirs_shape));
  out.Line(std::string(kMarkerTheirs) + " (their records are not in this file)");
  RecordValues values;
  while (ours.Next(values)) {
    if (ours_shape.Keyed()) out.SeeId(values[0]);
    out.Record(values);
  }
}

}  // namespace

MergeOutcome MergeTables(const std::string& base_path, const std::string& ours_path,
                         const std::string& theirs_path, const std::string& target) {
  // First streamed, into the new file itself. Ids in no order make it a
  // merge in memory, and a lastid that new ids made longer one through a
  // file of its own, whose header is written last. Either is raised out
  // of the writing, which the scratch file of the new table does not
  // outlive.
  bool in_order = true, direct = true;
  for (;;) {
    RecordReader base(base_path), ours(ours_path), theirs(theirs_path);
    if (!ours.Shape().has_header) throw InOutError(ours_path + " is not a table file");
    if (!theirs.Shape().has_header)
      throw InOutError(theirs_path + " is not a table file");
    const TableShape& shape = ours.Shape();
    MergeOutcome outcome;
    std::function<void(int)> mend;
    auto merge = [&](TextWriter* into) {
      MergeWriter out(target, into, shape, outcome);
      out.SeeLastId(shape.last_id);
      const bool same_fields = shape.SameFields(theirs.Shape());
      // A base of other fields (the table was made anew on both sides
      // alike) has no record either side's can be matched with.
      std::optional<RecordReader> no_base;
      RecordReader* from = &base;
      if (same_fields) {
        out.SeeLastId(theirs.Shape().last_id);
        if (base.Shape().SameFields(shape))
          out.SeeLastId(base.Shape().last_id);
        else
          from = &no_base.emplace("/dev/null");
      }
      out.Begin();
      if (!same_fields) {
        outcome.fields_conflict = true;
        MergeFieldLists(shape, theirs.Shape(), ours, out);
      } else if (!shape.Keyed() || shape.names.empty()) {
        MergeByRecords(*from, ours, theirs, out);
      } else if (in_order) {
        MergeStreamed(*from, ours, theirs, out);
        outcome.streamed = true;
      } else {
        MergeInMemory(*from, ours, theirs, out);
      }
      out.Finish(target);
      mend = out.Mender();
    };
    try {
      if (direct)
        ReplaceFile(
            target, [&](TextWriter& into) { merge(&into); }, [&](int fd) { mend(fd); });
      else
        merge(nullptr);
    } catch (const NotInIdOrder&) {
      in_order = false;
      continue;
    } catch (const LastIdGrew&) {
      direct = false;
      continue;
    }
    outcome.old_markers = ours.HoldsMarkers() || theirs.HoldsMarkers();
    return outcome;
  }
}

}  // namespace qv
