// The compile's diagnostics, taken from the core's sink.
#include "diag_bridge.h"

#include "diag.h"
#include "fmt.h"

namespace {

struct BridgeState {
  std::vector<CompileDiag>* out = nullptr;  // where the diagnostics go
  DiagWhereFn where = nullptr;              // the compile's place
  MsgWriteFn saved = nullptr;               // the writer before the bridge
  size_t warnings = 0;                      // warnings kept so far
};

BridgeState bridge;

void take(const Diagnostic& d) {
  const bool warning = d.severity == DIAG_WARNING;
  // Enough warnings: the core drops the rest before it spends anything on
  // them.
  if (warning && ++bridge.warnings == DIAG_WARNINGS_MAX) diag_sink_drop_warnings();
  CompileDiag c{warning, d.file != nullptr ? d.file : "", d.line, d.column, d.length, d.text, "", 0, 0, 0, {}, {}};
  bridge.where(&c.at_file, &c.at_line, &c.at_column, &c.at_length);
  for (int i = 0; i < d.note_count; i++) {
    const DiagNote& n = d.notes[i];
    c.notes.push_back({n.file != nullptr ? n.file : "", n.line, n.column, n.length, n.text});
  }
  for (int i = 0; i < d.fixit_count; i++) {
    const DiagFixit& f = d.fixits[i];
    c.fixits.push_back({f.line, f.column, f.length, f.text});
  }
  bridge.out->push_back(std::move(c));
}

// The compile's other output (a trace, a summary) has no place in the
// protocol.
int discard(int, const void*, int count) { return count; }

}  // namespace

void diag_bridge_begin(std::vector<CompileDiag>* out, DiagWhereFn where) {
  bridge.out = out;
  bridge.where = where;
  bridge.warnings = 0;
  bridge.saved = msg_set_writer(discard);
  diag_set_sink(take);
}

void diag_bridge_end() {
  diag_set_sink(nullptr);
  msg_set_writer(bridge.saved);
  bridge = BridgeState{};
}
