// The observer of the compiles, and the calls that reach it.
#include "events.h"

namespace {

struct EventsState {
  const CompileEvents* observer;  // told of what the compile reads, or nullptr
};

EventsState listener = {nullptr};

}  // namespace

// Keeps the pointer, not a copy, so the CompileEvents object must stay alive until another call
// replaces it or passes nullptr.
void events_set(const CompileEvents* observer) { listener.observer = observer; }

// True even when every callback of the observer is nullptr; string_expand then still tracks where
// each byte came from.
bool events_listening() { return listener.observer != nullptr; }

void events_item(int kind, const char* text, const ItemPlace& place) {
  // The observer is tested first because its callback is read through it. The text and place are
  // passed on uncopied.
  if (listener.observer != nullptr && listener.observer->item != nullptr) listener.observer->item(kind, text, place);
}

void events_selector(uint32_t letters) {
  // A selector naming configurations a and c arrives as 1 + 4 = 5.
  if (listener.observer != nullptr && listener.observer->selector != nullptr) listener.observer->selector(letters);
}

void events_label_defined(const char* name, bool is_table, int table, int entry) {
  if (listener.observer != nullptr && listener.observer->label_defined != nullptr)
    listener.observer->label_defined(name, is_table, table, entry);
}

void events_label_used(const char* name, int value) {
  // Runs before returning to the caller, so during a ^! lookup the callback can still ask
  // key_label_place.
  if (listener.observer != nullptr && listener.observer->label_used != nullptr) listener.observer->label_used(name, value);
}

void events_include_opened(const char* written, const char* opened) {
  if (listener.observer != nullptr && listener.observer->include_opened != nullptr)
    listener.observer->include_opened(written, opened);
}

void events_comment(const char* file, uint32_t offset) {
  if (listener.observer != nullptr && listener.observer->comment != nullptr) listener.observer->comment(file, offset);
}
