// STUB
#include "driver.h"
namespace { Settings g; }
int tabforge_main(int, char**) { return 1; }
bool compile_source() { return false; }
const Settings& settings() { return g; }
Settings& settings_edit() { return g; }
void settings_reset() { g = Settings{}; }
