// In-process benchmark of the language server: the diagnostics after a
// one-character change of the maximal source, as an editor sends it while
// the user types, for one configuration and for four.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "inputs.h"
#include "server.h"

namespace {

const char* const URI = "file:///bench/max.src";

// A server with the maximal source open, checking configurations.
void open_max(Server* server, const std::string& configurations) {
  nlohmann::json init = {{"jsonrpc", "2.0"},
                         {"id", 1},
                         {"method", "initialize"},
                         {"params",
                          {{"rootUri", "file:///bench"},
                           {"capabilities", nlohmann::json::object()},
                           {"initializationOptions", {{"configurations", configurations}}}}}};
  server->handle(init.dump());
  nlohmann::json open = {{"jsonrpc", "2.0"},
                         {"method", "textDocument/didOpen"},
                         {"params",
                          {{"textDocument",
                            {{"uri", URI}, {"languageId", "tabforge"}, {"version", 1}, {"text", bench_max_source()}}}}}};
  server->handle(open.dump());
}

// One character of a string of the source, changed to c: the change
// notification an editor sends.
std::string change(int version, int line, int character, char c) {
  nlohmann::json range = {{"start", {{"line", line}, {"character", character}}},
                          {"end", {{"line", line}, {"character", character + 1}}}};
  nlohmann::json m = {{"jsonrpc", "2.0"},
                      {"method", "textDocument/didChange"},
                      {"params",
                       {{"textDocument", {{"uri", URI}, {"version", version}}},
                        {"contentChanges", {{{"range", range}, {"text", std::string(1, c)}}}}}}};
  return m.dump();
}

// The place of the first character inside the last quoted string of the
// source: a filler string, whose change leaves the source compiling.
void string_place(int* line, int* character) {
  const std::string src = bench_max_source();
  size_t quote = src.rfind('"', src.rfind('"') - 1);
  size_t start = src.rfind('\n', quote) + 1;
  *line = 0;
  for (size_t i = 0; i < start; i++)
    if (src[i] == '\n') ++*line;
  *character = static_cast<int>(quote - start) + 1;
}

void BM_LspChangeDiagnostics(benchmark::State& state) {
  const std::string configurations = state.range(0) == 1 ? "a" : "abcd";
  Server server;
  open_max(&server, configurations);
  int line = 0, character = 0;
  string_place(&line, &character);
  int version = 1;
  size_t published = 0;
  std::vector<std::string> out;
  for (auto _ : state) {
    ++version;
    out = server.handle(change(version, line, character, version % 2 == 0 ? 'Q' : 'R'));
    published += out.size();
    benchmark::DoNotOptimize(out);
  }
  if (published != static_cast<size_t>(version - 1)) state.SkipWithError("a change did not publish diagnostics");
  // The changed source still compiles for a: its diagnostics are none.
  // (It is laid out for a; other configurations outgrow the resource file.)
  if (configurations == "a" && (out.empty() || !nlohmann::json::parse(out.back())["params"]["diagnostics"].empty()))
    state.SkipWithError("the changed source has diagnostics");
  state.counters["configurations"] = static_cast<double>(configurations.size());
}
BENCHMARK(BM_LspChangeDiagnostics)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
