// The editor classifies the whole script after every key: a script of
// 100 000 characters must take a small part of a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/sql_classify.h"

namespace {

std::string Script(size_t target_bytes) {
  std::string script;
  for (int n = 0; script.size() < target_bytes; ++n) {
    script += "# people of one city\n";
    script += "SELECT name, date FROM t WHERE city = 'New York' ORDER BY name;\n";
    script += "INSERT INTO t (name, date) VALUES ('Ann " + std::to_string(n) +
              "', '2004-01-05');\n";
    script += "UPDATE t SET city=\"Rome\" WHERE id>=" + std::to_string(n) + ";\n";
  }
  return script;
}

void BM_ClassifyScript(benchmark::State& state) {
  const std::string script = Script(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(qv::ClassifySql(script));
  state.SetBytesProcessed(state.iterations() * int64_t(script.size()));
}
BENCHMARK(BM_ClassifyScript)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
