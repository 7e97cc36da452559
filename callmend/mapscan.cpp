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

// Characters of a text constant, its terminator left out.
template <int N>
constexpr int length_of(const char (&)[N]) {
  return N - 1;
}

// Segment lines, by column: ' 01260H 0165FH 00400H _DATA  DATA'.
constexpr int SEG_PARAGRAPH = 1;      // the start address, its first four digits the paragraph
constexpr int SEG_PARAGRAPH_END = 5;  // the address's fifth digit, dropped
constexpr int SEG_NAME = 22;          // the segment name
constexpr char SEG_DATA[] = "_DATA";  // the names of the data segment's group
constexpr char SEG_INIT[] = "_INIT_";
// The shortest segment line ends with "_DATA" (27 characters).
constexpr int SEG_LINE_MIN = SEG_NAME + length_of(SEG_DATA);

// Public-symbol lines, by column: ' 0000:03A2       _nearfar'.
constexpr int PUB_SEGMENT = 0;                 // the segment and its colon
constexpr char PUB_SEGMENT_ZERO[] = " 0000:";  // segment 0000
constexpr int PUB_OFFSET = 6;                  // the offset
constexpr int PUB_OFFSET_END = 10;             // the column after it
constexpr int PUB_NAME = 10;                   // the name, behind seven spaces
constexpr char PUB_NEARFAR[] = "       _nearfar";
// The shortest public line ends with the name (25 characters).
constexpr int PUB_LINE_MIN = PUB_NAME + length_of(PUB_NEARFAR);

// The scan's state.
struct MapState {
  char name[WORKNAME_SIZE];   // the map file's working name
  TextStream stream;          // the open map file
  char line[MAP_LINE_SIZE];   // the line, or piece of a line, being examined
  int length;                 // its length as a text
};

MapState scan;

// Reads the next line into scan.line; false at the end of the file.
bool map_next_line() {
  if (text_stream_read_line(&scan.stream, scan.line, MAP_LINE_SIZE) < 0) return false;
  scan.length = 0;
  while (scan.line[scan.length] != '\0') scan.length++;
  return true;
}

// A segment line of the data segment's group: "_DATA" or "_INIT_" as its
// name.
bool map_is_segment_line() {
  if (scan.length < SEG_LINE_MIN) return false;
  return text_equal_nocase_n(scan.line + SEG_NAME, SEG_DATA, length_of(SEG_DATA)) ||
         text_equal_nocase_n(scan.line + SEG_NAME, SEG_INIT, length_of(SEG_INIT));
}

// The public line of _nearfar in segment 0000.
bool map_is_nearfar_line() {
  if (scan.length < PUB_LINE_MIN) return false;
  return text_equal_nocase_n(scan.line + PUB_SEGMENT, PUB_SEGMENT_ZERO, length_of(PUB_SEGMENT_ZERO)) &&
         text_equal_nocase_n(scan.line + PUB_NAME, PUB_NEARFAR, length_of(PUB_NEARFAR));
}

// Closes the map file and reports message with the working name.
StepResult map_fail(const char* message) {
  text_stream_close(&scan.stream);
  msg_error(message, scan.name);
  return StepResult::FAILED;
}

}  // namespace

StepResult map_scan(const char* map_arg, bool patching, MapResult* result) {
  scan = MapState{};
  *result = MapResult{0, 0};
  if (workname_make(scan.name, map_arg, "MAP", true) == StepResult::FAILED) return StepResult::FAILED;
  if (!text_stream_open(&scan.stream, scan.name)) {
    msg_error("Unable to open map file '%s'.\n", scan.name);
    return StepResult::FAILED;
  }
  const char* no_segment = "Unable to find start of data segment in %s.\n";
  bool found = false;
  while (!found && map_next_line()) found = map_is_segment_line();
  if (!found) return map_fail(no_segment);
  // The start address has five digits; the first four are the paragraph.
  scan.line[SEG_PARAGRAPH_END] = '\0';
  if (!num_convert(scan.line + SEG_PARAGRAPH, &result->data_segment, 16)) return map_fail(no_segment);
  if (patching) {
    const char* no_nearfar = "Unable to find _nearfar in %s.\n";
    found = false;
    while (!found && map_next_line()) found = map_is_nearfar_line();
    if (!found) return map_fail(no_nearfar);
    scan.line[PUB_OFFSET_END] = '\0';
    if (!num_convert(scan.line + PUB_OFFSET, &result->nearfar, 16)) return map_fail(no_nearfar);
  }
  text_stream_close(&scan.stream);
  return StepResult::DONE;
}
