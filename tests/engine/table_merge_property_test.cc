// The merge against a model of it: random base tables, random scripts of
// inserts, updates and deletes run on two copies, merged, and checked
// against both scripts' record changes applied together wherever they do
// not conflict. Half the rounds put each file's records in a random order,
// so that the merge that reads them into memory is held to the same rules
// as the one that streams them in id order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog.h"
#include "engine/engine_fixture.h"
#include "engine/table_merge.h"

namespace qv::testing {
namespace {

using Values = std::vector<std::string>;  // name, city: the fields after the id
using Version = std::map<int, Values>;    // id to values

struct Side {
  Version records;
  int last_id;
  std::set<int> added;
};

std::string File(const Version& records, int last_id, bool shuffle, std::mt19937& rng) {
  std::vector<std::pair<int, Values>> rows(records.begin(), records.end());
  if (shuffle) std::shuffle(rows.begin(), rows.end(), rng);
  TableFileBuilder table(
      R"(<table fields="id,name,city" types="autoinc,string,string" lastid=")" +
      std::to_string(last_id) + "\">");
  for (const auto& [id, values] : rows)
    table.Add({std::to_string(id), values[0], values[1]});
  return table.Text();
}

// A script of changes on a copy of the base.
Side Change(const Version& base, int base_last, std::mt19937& rng) {
  const char* words[] = {"a", "b", "c", ""};
  auto word = [&] { return std::string(words[rng() % 4]); };
  Side side{base, base_last, {}};
  const int steps = static_cast<int>(rng() % 6);
  for (int i = 0; i < steps; ++i) {
    const int what = static_cast<int>(rng() % 3);
    if (what == 0 || side.records.empty()) {
      side.records[++side.last_id] = {word(), word()};
      side.added.insert(side.last_id);
      continue;
    }
    auto it = side.records.begin();
    std::advance(it, rng() % side.records.size());
    if (what == 1)
      it->second[rng() % 2] = word();
    else {
      side.added.erase(it->first);
      side.records.erase(it);
    }
  }
  return side;
}

class TableMergePropertyTest : public EngineTest {};

TEST_F(TableMergePropertyTest, MergeAppliesBothSidesChangesWhereTheyDoNotConflict) {
  std::mt19937 rng(20261226);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Version base;
    const int base_count = static_cast<int>(rng() % 6);
    for (int id = 0; id < base_count; ++id)
      base[id] = {std::string(1, char('a' + rng() % 3)),
                  std::string(1, char('a' + rng() % 3))};
    const int base_last = base_count - 1;
    const Side ours = Change(base, base_last, rng);
    const Side theirs = Change(base, base_last, rng);
    const bool shuffle = round % 2 == 1;
    db_.Write("base.xml", File(base, base_last, shuffle, rng));
    db_.Write("ours.xml", File(ours.records, ours.last_id, shuffle, rng));
    db_.Write("theirs.xml", File(theirs.records, theirs.last_id, shuffle, rng));
    const MergeOutcome outcome =
        MergeTables(db_.Path() + "base.xml", db_.Path() + "ours.xml",
                    db_.Path() + "theirs.xml", db_.Path() + "out.xml");

    // The model: every base record, then each side's own.
    Version expected;
    std::set<int> conflicted;
    for (const auto& [id, b] : base) {
      const auto o = ours.records.find(id), t = theirs.records.find(id);
      const bool in_o = o != ours.records.end(), in_t = t != theirs.records.end();
      if (!in_o && !in_t) continue;
      if (!in_o || !in_t) {
        if ((in_o ? o->second : t->second) != b) conflicted.insert(id);
        continue;
      }
      Values merged = b;
      for (size_t f = 0; f < b.size(); ++f) {
        if (o->second[f] != b[f] && t->second[f] != b[f] && o->second[f] != t->second[f])
          conflicted.insert(id);
        merged[f] = o->second[f] != b[f] ? o->second[f] : t->second[f];
      }
      if (!conflicted.count(id)) expected[id] = merged;
    }
    for (int id : ours.added) expected[id] = ours.records.at(id);
    std::multiset<Values> theirs_new;
    for (int id : theirs.added) {
      const Values& values = theirs.records.at(id);
      if (!(ours.added.count(id) && ours.records.at(id) == values))
        theirs_new.insert(values);
    }

    EXPECT_EQ(outcome.conflicts, static_cast<int>(conflicted.size()));
    EXPECT_TRUE(shuffle || outcome.streamed);
    Version merged;
    std::multiset<Values> rest;
    std::set<int> ids;
    TableScan scan(db_.Path() + "out.xml");
    while (scan.Next()) {
      const int id = std::stoi(std::string(scan.Values()[0]));
      const Values values{std::string(scan.Values()[1]), std::string(scan.Values()[2])};
      if (conflicted.count(id)) continue;
      EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
      if (expected.count(id) && expected.at(id) == values)
        merged[id] = values;
      else
        rest.insert(values);
    }
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(rest, theirs_new);
    const int top =
        std::max({ours.last_id, theirs.last_id, ids.empty() ? -1 : *ids.rbegin()});
    EXPECT_EQ(scan.LastId(), std::optional<int32_t>(top));
  }
}

}  // namespace
}  // namespace qv::testing
