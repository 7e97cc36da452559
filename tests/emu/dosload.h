// A small DOS-like loader and runner for 16-bit executables, on an emulated
// processor in real mode: the load image goes to a fixed load segment, the
// relocation table is applied (or not), and the program runs from its entry
// until it ends through int 21h function 4Ch or a HLT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Paragraph at which the load image is placed.
constexpr uint16_t DOS_LOAD_SEGMENT = 0x1000;

// What a run left behind.
struct DosRun {
  std::string failure;          // empty after a clean end, else what went wrong
  bool exited = false;          // ended through int 21h function 4Ch
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t flags = 0;
  uint16_t cs = 0, ds = 0, ss = 0;  // relative to the load segment
  std::vector<uint8_t> data;    // 256 bytes of the data segment
  int watch_hits = 0;           // instructions executed at the watched offset
};

// Loads the executable file contents and runs it. With relocate the
// relocation table is applied as a DOS loader would; without it the header
// must count no fixups. data_para is the data segment's paragraph in the
// load image; watch is an offset in segment 0000 whose executions are
// counted.
DosRun dos_run(const std::string& file, bool relocate, uint16_t data_para, uint16_t watch);
