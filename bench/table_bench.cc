// Throughput of the statements on big table files. Every change rewrites
// the whole table in one forward pass, and SELECT reads the file to its
// end even past its 500 record blocks, so these measure the codec, the
// rewrite pass and the WHERE test over the file's length.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log_file.h"
#include "engine/str_grid.h"
#include "tests/support/table_file.h"

namespace {

class BenchFolder {
 public:
  BenchFolder() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
    path_ = std::string(::mkdtemp(tmpl.data())) + "/";
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

  // A people table of `records` record blocks.
  void WritePeople(int records) const {
    qv::testing::TableFileBuilder table(
        R"(<table fields="id,name,city,age" types="autoinc,string,string,integer" lastid=")" +
        std::to_string(records - 1) + "\">");
    table.Reserve(static_cast<size_t>(records) * 100);
    for (int i = 0; i < records; ++i)
      table.Add({std::to_string(i), "Person " + std::to_string(i),
                 i % 2 ? "Rome" : "Oslo", std::to_string(i % 90)});
    std::ofstream(path_ + "people.xml", std::ios::binary) << table.Text();
  }
  size_t TableBytes() const { return std::filesystem::file_size(path_ + "people.xml"); }

 private:
  std::string path_;
};

void RunScript(const BenchFolder& db, const std::string& script) {
  qv::CurrentLog().LastError.clear();
  qv::TStrGrid grid;
  grid.DataBasePath = db.Path();
  grid.Execute(script);
  benchmark::DoNotOptimize(grid.Count());
}

// Each iteration runs `script` on a fresh table of state.range(0) records.
void BenchStatement(benchmark::State& state, const std::string& script) {
  BenchFolder db;
  for (auto _ : state) {
    state.PauseTiming();
    db.WritePeople(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    RunScript(db, script);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(db.TableBytes()));
}

void BM_SelectWhere(benchmark::State& state) {
  BenchStatement(state, "SELECT name, age FROM people WHERE city = 'Rome' ORDER BY name");
}
void BM_DeleteNothing(benchmark::State& state) {
  BenchStatement(state, "DELETE FROM people WHERE name = 'nobody'");
}
void BM_UpdateHalf(benchmark::State& state) {
  BenchStatement(state, "UPDATE people SET age = 18 WHERE city = 'Rome'");
}
void BM_InsertOne(benchmark::State& state) {
  BenchStatement(state,
                 "INSERT INTO people (name, city, age) VALUES ('Zed', 'Rome', 40)");
}

// The file layer alone, on the benchmark table of bench/run (about 124 MB
// for 1 000 000 records): every line read (as a view into the reader's
// buffer), read and classified, and read and written back, the way the
// rewrite pass copies the lines it does not handle. This is the floor of
// the statements inside the process; Sync adds the fsync that every change
// pays before its rename.
void WriteBig(const std::string& path, int records) {
  qv::testing::TableFileBuilder table(
      R"(<table fields="id,name,age,city" types="autoinc,string,integer,string" lastid=")" +
      std::to_string(records - 1) + "\">");
  table.Reserve(static_cast<size_t>(records) * 124);
  for (int i = 0; i < records; ++i)
    table.Add({std::to_string(i), "Person " + std::to_string(i), std::to_string(i % 100),
               "Oslo"});
  std::ofstream(path, std::ios::binary) << table.Text();
}

void ReadLines(benchmark::State& state, bool classify) {
  BenchFolder db;
  const std::string path = db.Path() + "big.xml";
  WriteBig(path, int(state.range(0)));
  for (auto _ : state) {
    qv::TextReader in(path);
    std::string_view line;
    size_t n = 0;
    while (in.ReadLine(line)) n += classify ? qv::TStrGrid::ClassifyLine(line).record : 1;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t(std::filesystem::file_size(path)));
}

void BM_ReadLines(benchmark::State& state) {
  ReadLines(state, false);
}
void BM_ReadAndClassifyLines(benchmark::State& state) {
  ReadLines(state, true);
}

void CopyLines(benchmark::State& state, bool sync) {
  BenchFolder db;
  const std::string path = db.Path() + "big.xml";
  WriteBig(path, int(state.range(0)));
  for (auto _ : state) {
    qv::TextReader in(path);
    qv::TextWriter out(db.Path() + "copy.xml");
    std::string_view line;
    while (in.ReadLine(line)) out.WriteLine(line);
    if (sync) out.Sync();
    out.Close();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t(std::filesystem::file_size(path)));
}
void BM_CopyLines(benchmark::State& state) {
  CopyLines(state, false);
}
void BM_CopyLinesSynced(benchmark::State& state) {
  CopyLines(state, true);
}

BENCHMARK(BM_ReadLines)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndClassifyLines)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLines)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyLinesSynced)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SelectWhere)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteNothing)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateHalf)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertOne)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
