// The map-file scan. The linker's map lists the segments with their start
// addresses and the public symbols with their addresses, in fixed columns;
// only those columns are looked at.
#include "mapscan.h"

#include "fmt.h"
#include "text.h"
#include "textstream.h"
#include "workname.h"

namespace {

// Size of the line buffer: pieces of at most 1023 characters.
constexpr int MAP_LINE_SIZE = 1024;

// The scan's state.
struct MapState {
  char name[WORKNAME_SIZE];   // the map file's working name
  TextStream stream;          // the open map file
  char line[MAP_LINE_SIZE];   // the line, or piece of a line, being examined
  int length;                 // its length as a text
};

MapState M;

// Reads the next line into M.line; false at the end of the file.
bool map_next_line() {
  if (text_stream_read_line(&M.stream, M.line, MAP_LINE_SIZE) < 0) return false;
  M.length = 0;
  while (M.line[M.length] != '\0') M.length++;
  return true;
}

// A segment line of the data segment's group: "_DATA" or "_INIT_" at 22.
bool map_is_segment_line() {
  if (M.length < 27) return false;
  return text_equal_nocase_n(M.line + 22, "_DATA", 5) ||
         text_equal_nocase_n(M.line + 22, "_INIT_", 6);
}

// The public line of _nearfar in segment 0000.
bool map_is_nearfar_line() {
  if (M.length < 25) return false;
  return text_equal_nocase_n(M.line, " 0000:", 6) &&
         text_equal_nocase_n(M.line + 10, "       _nearfar", 15);
}

// Closes the map file and reports message with the working name.
StepResult map_fail(const char* message) {
  text_stream_close(&M.stream);
  msg_error(message, M.name);
  return StepResult::FAILED;
}

}  // namespace

StepResult map_scan(const char* map_arg, bool patching, MapResult* result) {
  M = MapState{};
  *result = MapResult{0, 0};
  if (workname_make(M.name, map_arg, "MAP", true) == StepResult::FAILED) return StepResult::FAILED;
  if (!text_stream_open(&M.stream, M.name)) {
    msg_error("Unable to open map file '%s'.\n", M.name);
    return StepResult::FAILED;
  }
  const char* no_segment = "Unable to find start of data segment in %s.\n";
  bool found = false;
  while (!found && map_next_line()) found = map_is_segment_line();
  if (!found) return map_fail(no_segment);
  // The start address has five digits; the first four are the paragraph.
  M.line[5] = '\0';
  if (!num_convert(M.line + 1, &result->data_segment, 16)) return map_fail(no_segment);
  if (patching) {
    const char* no_nearfar = "Unable to find _nearfar in %s.\n";
    found = false;
    while (!found && map_next_line()) found = map_is_nearfar_line();
    if (!found) return map_fail(no_nearfar);
    M.line[10] = '\0';
    if (!num_convert(M.line + 6, &result->nearfar, 16)) return map_fail(no_nearfar);
  }
  text_stream_close(&M.stream);
  return StepResult::DONE;
}
