// The observer of the compiles, and the calls that reach it.
#include "events.h"

namespace {

struct EventsState {
  const CompileEvents* observer;  // told of what the compile reads, or nullptr
};

EventsState E = {nullptr};

}  // namespace

void events_set(const CompileEvents* observer) { E.observer = observer; }

const CompileEvents* events() { return E.observer; }

void events_item(int kind, const char* text, uint32_t offset) {
  if (E.observer != nullptr && E.observer->item != nullptr) E.observer->item(kind, text, offset);
}

void events_label_defined(const char* name, bool is_table, int table, int entry) {
  if (E.observer != nullptr && E.observer->label_defined != nullptr)
    E.observer->label_defined(name, is_table, table, entry);
}

void events_label_used(const char* name, int value) {
  if (E.observer != nullptr && E.observer->label_used != nullptr) E.observer->label_used(name, value);
}

void events_include_opened(const char* written, const char* opened) {
  if (E.observer != nullptr && E.observer->include_opened != nullptr)
    E.observer->include_opened(written, opened);
}
