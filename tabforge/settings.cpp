// The one settings record of a run.
#include "settings.h"

namespace {

Settings current = {};

}  // namespace

const Settings& settings() { return current; }

Settings& settings_edit() { return current; }

void settings_reset() { current = Settings{}; }
