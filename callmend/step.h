// The result of a step of a callmend run (making a name, scanning the map,
// converting the EXM file). A step that fails reports why where it finds the
// fault; its callers only pass the failure on, up to the command line, which
// alone ends the run.
#pragma once

// How a step ended.
enum class StepResult {
  DONE,    // the step did its job
  FAILED,  // the step failed and has printed its message
};
