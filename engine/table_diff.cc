#include "engine/table_diff.h"

#include <map>
#include <unordered_map>
#include <utility>

namespace qv {
namespace {

struct KeyHash {
  size_t operator()(const std::pair<std::string, int>& key) const {
    return std::hash<std::string>()(key.first) * 31 + static_cast<size_t>(key.second);
  }
};

// Every field of a record added or removed, with its value.
RecordChange Whole(RecordChange::Kind kind, std::string id, bool by_place,
                   const TableShape& shape, const RecordValues& values) {
  RecordChange change{kind, std::move(id), by_place, {}};
  for (size_t i = 0; i < values.size(); ++i) {
    FieldChange field{i < shape.names.size() ? shape.names[i] : "", "", ""};
    (kind == RecordChange::Kind::kAdded ? field.new_value : field.old_value) = values[i];
    change.fields.push_back(std::move(field));
  }
  return change;
}

}  // namespace

bool DiffTables(const std::string& old_path, const std::string& new_path,
                const std::function<void(const TableDiff&)>& header,
                const std::function<void(const RecordChange&)>& change) {
  RecordReader old_file(old_path), new_file(new_path);
  TableDiff diff{old_file.Shape(), new_file.Shape(), false};
  diff.fields_changed = !diff.old_shape.SameFields(diff.new_shape) ||
                        diff.old_shape.has_header != diff.new_shape.has_header;
  header(diff);
  bool differ = diff.fields_changed;
  const TableShape& old_shape = diff.old_shape;
  const TableShape& new_shape = diff.new_shape;
  auto report = [&](const RecordChange& c) {
    differ = true;
    change(c);
  };

  // Matched by id only when both versions have their ids in the first
  // field; then fields are compared by name, so a field added or dropped
  // is told once, by the header, and not for every record.
  // A side with no table at all (a file added or deleted) takes the
  // other's way of matching.
  auto keyed_side = [](const TableShape& shape) {
    return !shape.has_header || (shape.Keyed() && !shape.names.empty());
  };
  const bool keyed = (old_shape.has_header || new_shape.has_header) &&
                     keyed_side(old_shape) && keyed_side(new_shape);
  RecordValues values;
  if (keyed) {
    std::vector<RecordValues> old_records;
    std::vector<std::pair<std::string, int>> old_keys;
    std::unordered_map<std::pair<std::string, int>, size_t, KeyHash> index;
    std::unordered_map<std::string, int> count;
    while (old_file.Next(values)) {
      std::pair<std::string, int> key{values[0], count[values[0]]++};
      index.emplace(key, old_records.size());
      old_keys.push_back(std::move(key));
      old_records.push_back(values);
    }
    std::vector<bool> matched(old_records.size(), false);
    std::unordered_map<std::string, size_t> old_field;
    for (size_t i = 0; i < old_shape.names.size(); ++i)
      old_field.try_emplace(old_shape.names[i], i);
    count.clear();
    while (new_file.Next(values)) {
      const auto found = index.find({values[0], count[values[0]]++});
      if (found == index.end()) {
        report(Whole(RecordChange::Kind::kAdded, values[0], false, new_shape, values));
        continue;
      }
      matched[found->second] = true;
      const RecordValues& old_values = old_records[found->second];
      RecordChange c{RecordChange::Kind::kChanged, values[0], false, {}};
      for (size_t i = 0; i < values.size() && i < new_shape.names.size(); ++i) {
        const auto at = old_field.find(new_shape.names[i]);
        if (at == old_field.end() || at->second >= old_values.size()) continue;
        if (old_values[at->second] != values[i])
          c.fields.push_back({new_shape.names[i], old_values[at->second], values[i]});
      }
      if (!c.fields.empty()) report(c);
    }
    for (size_t i = 0; i < old_records.size(); ++i)
      if (!matched[i])
        report(Whole(RecordChange::Kind::kRemoved, old_keys[i].first, false, old_shape,
                     old_records[i]));
    return differ;
  }

  // Matched by whole records: a record is added or removed, never changed.
  std::vector<RecordValues> old_records;
  std::map<RecordValues, int64_t> total;
  while (old_file.Next(values)) {
    ++total[values];
    old_records.push_back(values);
  }
  std::map<RecordValues, int64_t> unmatched = total;
  int64_t place = 0;
  while (new_file.Next(values)) {
    ++place;
    const auto found = unmatched.find(values);
    if (found != unmatched.end() && found->second > 0) {
      --found->second;
      continue;
    }
    report(Whole(RecordChange::Kind::kAdded, std::to_string(place), true, new_shape,
                 values));
  }
  // Of copies of one record, the last ones count as the removed.
  std::map<RecordValues, int64_t> seen;
  for (size_t i = 0; i < old_records.size(); ++i) {
    const int64_t left = unmatched[old_records[i]];
    const int64_t nth = ++seen[old_records[i]];
    if (nth > total[old_records[i]] - left)
      report(Whole(RecordChange::Kind::kRemoved, std::to_string(i + 1), true, old_shape,
                   old_records[i]));
  }
  return differ;
}

}  // namespace qv
