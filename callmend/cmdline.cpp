// The command line of callmend: the options, the EXM and map arguments, the
// usage text and the run they choose.
#include "cmdline.h"

#include "exm.h"
#include "fmt.h"
#include "info.h"
#include "mapscan.h"
#include "step.h"
#include "text.h"
#include "version.h"

namespace {

constexpr const char USAGE[] =
    "Make .EXM file program.\n"
    "usage is:  callmend [options] <.exm file> [<.map file>]\n"
    "options are:\n"
    "\t[-f]\tprint the number of fixups in each of the <file(s)>\n"
    "\t[-p]\tpatch the far calls\n"
    "%s";

// What the command line asked for.
struct CmdState {
  bool report;          // -f: print the fixup counts only
  bool patch;           // -p: patch the far calls too
  const char* exm_arg;  // the first argument that is not an option, or nullptr
  const char* map_arg;  // the last later one, or nullptr
  InfoRequest info;     // --help or --version, when one came before any unknown option
};

CmdState command;

// Prints the usage text with the version block on standard output.
void cmd_print_usage() { msg_print(USAGE, VERSION_BLOCK); }

// Prints the usage text; the run then ends with CALLMEND_FAILED.
int cmd_usage() {
  cmd_print_usage();
  return CALLMEND_FAILED;
}

// Reads the arguments into the command record; FAILED at the first unknown option, before
// anything has been printed. --help and --version, spelled exactly so, end
// the reading where they stand.
StepResult cmd_parse(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    command.info = info_request(arg);
    if (command.info != INFO_NONE) return StepResult::DONE;
    if (text_equal_nocase(arg, "-f")) {
      command.report = true;
    } else if (text_equal_nocase(arg, "-p")) {
      command.patch = true;
    } else if (arg[0] == '-') {
      return StepResult::FAILED;
    } else if (command.exm_arg == nullptr) {
      command.exm_arg = arg;
    } else {
      command.map_arg = arg;
    }
  }
  return StepResult::DONE;
}

// Scans the map file and converts the EXM file; FAILED after the message of
// the step that failed.
StepResult cmd_convert() {
  MapResult map = {0, 0};
  if (map_scan(command.map_arg != nullptr ? command.map_arg : command.exm_arg, command.patch, &map) == StepResult::FAILED)
    return StepResult::FAILED;
  uint16_t fixups = 0;
  StepResult converted = command.patch ? exm_patch(command.exm_arg, map.data_segment, map.nearfar, &fixups)
                                 : exm_stamp(command.exm_arg, map.data_segment, &fixups);
  if (converted == StepResult::FAILED) return StepResult::FAILED;
  msg_print("Converted %s, data segment %x, %u fixups\n", command.exm_arg,
            static_cast<unsigned>(map.data_segment), static_cast<unsigned>(fixups));
  return StepResult::DONE;
}

}  // namespace

int callmend_main(int argc, char** argv) {
  command = CmdState{false, false, nullptr, nullptr, INFO_NONE};
  if (argc < 2) return cmd_usage();
  if (cmd_parse(argc, argv) == StepResult::FAILED) return cmd_usage();
  // Asked for, the usage text and the version are the run's whole job.
  if (command.info != INFO_NONE) {
    if (info_print(command.info, USAGE)) return CALLMEND_DONE;
    msg_error("Write error on standard output.\n");
    return CALLMEND_FAILED;
  }
  if (command.exm_arg == nullptr) {
    msg_error("No .exm file specified -- program cannot run.\n");
    return cmd_usage();
  }
  if (command.report && command.patch) {
    msg_error("Cannot specify both -f and -p.\n");
    return cmd_usage();
  }
  if (command.report) {
    // Each file is reported on its own; the run does its job whatever they give.
    for (int i = 1; i < argc; i++)
      if (argv[i][0] != '-') exm_report_fixups(argv[i]);
    return CALLMEND_DONE;
  }
  return cmd_convert() == StepResult::DONE ? CALLMEND_DONE : CALLMEND_FAILED;
}
