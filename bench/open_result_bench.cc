// Opening a result of many rows: a script of N statements that each fail
// (every one leaves a message row) is run through the dataset, and the
// cursor then visits every record the way a grid reads rows, by record
// number, asking for the record number after each move, and walks them
// with Next the way the runner prints them. All must stay linear in N.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dataset/quorvane.h"

namespace {

std::string FailingScript(int statements) {
  std::string script;
  script.reserve(size_t(statements) * 24);
  for (int i = 0; i < statements; ++i) script += "SELECT * FROM missing;\r\n";
  return script;
}

std::string Folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / "quorvane-open-bench";
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

void BM_OpenFailingScript(benchmark::State& state) {
  const std::string script = FailingScript(int(state.range(0)));
  qv::TQuorvane dataset(nullptr, Folder());
  dataset.DataBase = Folder();
  for (auto _ : state) {
    dataset.Close();
    dataset.Sql = script;
    dataset.Open();
    benchmark::DoNotOptimize(dataset.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenFailingScript)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_VisitEveryRecord(benchmark::State& state) {
  qv::TQuorvane dataset(nullptr, Folder());
  dataset.DataBase = Folder();
  dataset.Sql = FailingScript(int(state.range(0)));
  dataset.Open();
  for (auto _ : state) {
    const int32_t count = dataset.RecordCount();
    for (int32_t n = 1; n <= count; ++n) {
      dataset.SetRecNo(n);
      benchmark::DoNotOptimize(dataset.RecNo());
      benchmark::DoNotOptimize(dataset.Fields(0).AsString());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisitEveryRecord)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_WalkEveryRecord(benchmark::State& state) {
  qv::TQuorvane dataset(nullptr, Folder());
  dataset.DataBase = Folder();
  dataset.Sql = FailingScript(int(state.range(0)));
  dataset.Open();
  for (auto _ : state) {
    int64_t seen = 0;
    for (dataset.First(); !dataset.Eof(); dataset.Next()) ++seen;
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkEveryRecord)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
