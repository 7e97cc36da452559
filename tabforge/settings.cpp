// The one settings record of a run.
#include "settings.h"

namespace {

Settings S = {};

}  // namespace

const Settings& settings() { return S; }

Settings& settings_edit() { return S; }

void settings_reset() { S = Settings{}; }
