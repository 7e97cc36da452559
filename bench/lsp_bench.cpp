// In-process benchmarks of the language server: the diagnostics after a
// one-character change of the maximal source, as an editor sends it while
// the user types, for one configuration and for four; and in a generated
// workspace of 200 sources sharing 20 include files, the diagnostics of the
// open documents after a one-character change of an include that 50 of
// the sources use, with the server's heap in use after 10,000 changes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "harness.h"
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

// The generated workspace: 200 sources, 20 include files; source i
// includes the five files inc(i), inc(i + 4), ... inc(i + 16) (numbers
// modulo 20), so that each include file is used by 50 sources, and defines
// a table whose entries name the labels of its includes.
constexpr int WS_SOURCES = 200;
constexpr int WS_INCLUDES = 20;
constexpr int WS_INCLUDED = 5;
// The documents open in the editor: the include changed and the first 20
// sources, five of which include it.
constexpr int WS_OPEN_SOURCES = 20;

std::string ws_include_name(int k) { return "inc" + std::to_string(k) + ".inc"; }
std::string ws_source_name(int i) { return "src" + std::to_string(i) + ".src"; }

std::string ws_include(int k) {
  std::string t = "table INC" + std::to_string(k) + "\n";
  for (int e = 0; e < 10; e++) t += "  I" + std::to_string(k) + "_" + std::to_string(e) + " \"text " + std::to_string(e) + "\"\n";
  return t;
}

std::string ws_source(int i) {
  std::string t = "# source " + std::to_string(i) + "\n";
  for (int k = 0; k < WS_INCLUDED; k++) t += "include \"" + ws_include_name((i + 4 * k) % WS_INCLUDES) + "\"\n";
  t += "table S" + std::to_string(i) + "\n";
  for (int k = 0; k < WS_INCLUDED; k++)
    t += "  S" + std::to_string(i) + "_" + std::to_string(k) + " I" + std::to_string((i + 4 * k) % WS_INCLUDES) + "_3\n";
  t += "  S" + std::to_string(i) + "_T \"a string of the source\"\n";
  return t;
}

nlohmann::json ws_open(const std::string& name, const std::string& text) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument",
             {{"uri", "file://" + std::filesystem::current_path().string() + "/" + name},
              {"languageId", "tabforge"},
              {"version", 1},
              {"text", text}}}}}};
}

// A server in the generated workspace (written to the scratch directory),
// with the documents open; the text of include 0 as opened.
void ws_start(Server* server, std::string* inc0) {
  bench_enter_scratch();
  for (int k = 0; k < WS_INCLUDES; k++) bench_write_file(ws_include_name(k).c_str(), ws_include(k));
  for (int i = 0; i < WS_SOURCES; i++) bench_write_file(ws_source_name(i).c_str(), ws_source(i));
  const std::string root = std::filesystem::current_path().string();
  server->handle(nlohmann::json({{"jsonrpc", "2.0"},
                                 {"id", 1},
                                 {"method", "initialize"},
                                 {"params",
                                  {{"rootUri", "file://" + root},
                                   {"capabilities", nlohmann::json::object()},
                                   {"initializationOptions", {{"configurations", "a"}}}}}})
                     .dump());
  *inc0 = ws_include(0);
  server->handle(ws_open(ws_include_name(0), *inc0).dump());
  for (int i = 0; i < WS_OPEN_SOURCES; i++) server->handle(ws_open(ws_source_name(i), ws_source(i)).dump());
}

// The change of one character of the first string of include 0 (line 1,
// the "t" of "text"), to c.
std::string ws_change(int version, char c) {
  nlohmann::json range = {{"start", {{"line", 1}, {"character", 9}}}, {"end", {{"line", 1}, {"character", 10}}}};
  return nlohmann::json({{"jsonrpc", "2.0"},
                         {"method", "textDocument/didChange"},
                         {"params",
                          {{"textDocument",
                            {{"uri", "file://" + std::filesystem::current_path().string() + "/" + ws_include_name(0)},
                             {"version", version}}},
                           {"contentChanges", {{{"range", range}, {"text", std::string(1, c)}}}}}}})
      .dump();
}

// Bytes of the heap in use.
double heap_in_use() { return static_cast<double>(mallinfo2().uordblks); }

// From the change to the last diagnostics it publishes: those of the
// include and of the open sources that include it.
void BM_LspWorkspaceChange(benchmark::State& state) {
  Server server;
  std::string inc0;
  ws_start(&server, &inc0);
  int version = 1;
  size_t published = 0;
  for (auto _ : state) {
    ++version;
    std::vector<std::string> out = server.handle(ws_change(version, version % 2 == 0 ? 'T' : 't'));
    published = out.size();
    benchmark::DoNotOptimize(out);
  }
  // The include and the five open sources that include it.
  if (published != 1 + WS_OPEN_SOURCES / (WS_INCLUDES / WS_INCLUDED))
    state.SkipWithError("the change did not publish the diagnostics of the include and its five open sources");
}
BENCHMARK(BM_LspWorkspaceChange)->Unit(benchmark::kMillisecond);

// The heap in use after the first 1,000 changes and after 10,000: the
// growth per change, which must be none.
void BM_LspWorkspaceMemory(benchmark::State& state) {
  Server server;
  std::string inc0;
  ws_start(&server, &inc0);
  double after_first = 0, last = 0;
  for (auto _ : state) {
    for (int version = 2; version <= 10001; version++) {
      server.handle(ws_change(version, version % 2 == 0 ? 'T' : 't'));
      if (version == 1001) after_first = heap_in_use();
    }
    last = heap_in_use();
  }
  state.counters["heap_KiB"] = last / 1024;
  state.counters["growth_B_per_change"] = (last - after_first) / 9000;
}
BENCHMARK(BM_LspWorkspaceMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
