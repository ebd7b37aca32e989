// Tokenizer throughput on large scripts. A script of 1 to 10 MB mixes
// INSERTs with long value lists, SELECTs with WHERE conditions and
// comments; a single INSERT with up to 100k values shows that cutting and
// gluing a long comma list stays linear in its length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql_parser.h"
#include "platform/char_set.h"

namespace {

std::string MixedScript(size_t target_bytes) {
  std::string script;
  for (int n = 0; script.size() < target_bytes; ++n) {
    script += "# batch " + std::to_string(n) + ": people of one city\r\n";
    script += "INSERT INTO person (name, city, born, score) VALUES ";
    script += "('Ann " + std::to_string(n) + "', 'Rome', '2004-01-05', 3.5);\r\n";
    script += "INSERT INTO numbers VALUES (";
    for (int i = 0; i < 200; ++i) script += (i ? ", " : "") + std::to_string(n * 200 + i);
    script += ");\r\n";
    script += "SELECT name, city FROM person WHERE city = 'Rome' ORDER BY name; ";
    script += "# only the first ORDER BY is merged\r\n";
    script += "select * from numbers where id<>" + std::to_string(n) + ";\r\n";
    script +=
        "UPDATE person SET city='New York' WHERE id>=" + std::to_string(n) + ";\r\n";
  }
  return script;
}

std::string LongInsert(int values) {
  std::string script = "INSERT INTO t (v) VALUES (";
  for (int i = 0; i < values; ++i) script += (i ? ", '" : "'") + std::to_string(i) + "'";
  return script + ");";
}

void BM_ParseMixedScript(benchmark::State& state) {
  const std::string script = MixedScript(1 << 20);
  for (auto _ : state) {
    qv::tSqlParser parser;
    parser.Parse(script);
    benchmark::DoNotOptimize(parser.StatementCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
  state.counters["script_bytes"] = double(script.size());
}
BENCHMARK(BM_ParseMixedScript)->Unit(benchmark::kMillisecond);

// The mixed script at 1, 2, 5 and 10 MB (the argument): the time per MB
// must stay the same, which bench/run reports.
void BM_TokenizeScript(benchmark::State& state) {
  const std::string script = MixedScript(size_t(state.range(0)) << 20);
  for (auto _ : state) {
    qv::tSqlParser parser;
    parser.Parse(script);
    benchmark::DoNotOptimize(parser.StatementCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
  state.SetComplexityN(int64_t(script.size()));
}
BENCHMARK(BM_TokenizeScript)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The mixed script followed by a value that holds one double quote, which
// JoinQuoted joins with the tokens after it into one phrase: the rest of
// the script costs what it costs without it.
void BM_TokenizeScriptWithPhrase(benchmark::State& state) {
  const std::string script = MixedScript(size_t(state.range(0)) << 20) +
                             "INSERT INTO pipes VALUES ('5\" pipe', \"steel\");";
  for (auto _ : state) {
    qv::tSqlParser parser;
    parser.Parse(script);
    benchmark::DoNotOptimize(parser.StatementCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_TokenizeScriptWithPhrase)->Arg(10)->Unit(benchmark::kMillisecond);

// Parse and then a copy of each statement's tokens into a list of its
// own, the way the script runner hands every statement to its grid: all
// the tokenizing a run of the script costs.
void BM_TokenizeAndCopyStatements(benchmark::State& state) {
  const std::string script = MixedScript(size_t(state.range(0)) << 20);
  for (auto _ : state) {
    qv::tSqlParser parser;
    parser.Parse(script);
    for (int i = 0; i < parser.StatementCount(); ++i) {
      qv::tSqlParser statement;
      parser.CopyStatement(i, statement);
      benchmark::DoNotOptimize(statement.Count());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_TokenizeAndCopyStatements)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The yardsticks of BM_TokenizeScript: one pass over the same script that
// cuts it at blanks and delimiters and does nothing else (no quotes,
// comments, keywords or statements). BM_OnePassScan makes a list of
// strings, sized once; BM_OnePassPlaces keeps each token as the tokenizer
// does, as where it lies in the script (8 bytes), in a list sized the
// same way.
template <typename Add>
void OnePass(const std::string& script, Add add) {
  const qv::CharSet blanks = qv::DefaultBlanks(), delimiters = qv::DefaultDelimiters();
  size_t start = 0;
  bool in_token = false;
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    const bool delimiter = delimiters.Contains(c);
    if (delimiter || blanks.Contains(c)) {
      if (in_token) add(start, i - start);
      in_token = false;
      if (delimiter) add(i, 1);
    } else if (!in_token) {
      start = i;
      in_token = true;
    }
  }
  if (in_token) add(start, script.size() - start);
}

void BM_OnePassScan(benchmark::State& state) {
  const std::string script = MixedScript(size_t(state.range(0)) << 20);
  for (auto _ : state) {
    std::vector<std::string> tokens;
    tokens.reserve(script.size() / 3);
    OnePass(script,
            [&](size_t at, size_t size) { tokens.emplace_back(script, at, size); });
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_OnePassScan)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_OnePassPlaces(benchmark::State& state) {
  const std::string script = MixedScript(size_t(state.range(0)) << 20);
  for (auto _ : state) {
    std::vector<uint64_t> tokens;
    tokens.reserve(script.size() / 4);
    OnePass(script,
            [&](size_t at, size_t size) { tokens.push_back(uint64_t{size} << 40 | at); });
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_OnePassPlaces)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);

// Parse plus the reshaping the script runner applies to an INSERT.
void BM_TokenizeLongInsert(benchmark::State& state) {
  const std::string script = LongInsert(int(state.range(0)));
  for (auto _ : state) {
    qv::tSqlParser parser;
    parser.Parse(script);
    qv::tSqlParser statement;
    parser.CopyStatement(0, statement);
    statement.JoinCommaLists();
    statement.StripParens();
    benchmark::DoNotOptimize(statement.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TokenizeLongInsert)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
