// The loader and runner of dosload.h on the unicorn emulator.
#include "dosload.h"

#include <unicorn/unicorn.h>

namespace {

// Reads a little-endian word. One that would reach past the end of the file reads as 0, which also
// covers relocation entries beyond the end of a short file. The casts to uint8_t keep bytes from
// 0x80 up from being sign-extended.
uint16_t word_at(const std::string& f, size_t at) {
  if (at + 2 > f.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(f[at]) | (static_cast<uint8_t>(f[at + 1]) << 8));
}

// What the hooks see and record during a run.
struct Watch {
  DosRun* run;          // where to record
  uint64_t watched;     // linear address whose executions are counted
};

uint16_t reg16(uc_engine* uc, int reg) {
  uint32_t v = 0;
  uc_reg_read(uc, reg, &v);
  return static_cast<uint16_t>(v);
}

// Any interrupt stops the run. AH alone decides a clean end, so ax 0x4C07 counts as an exit too;
// another interrupt or function becomes the failure text.
void on_interrupt(uc_engine* uc, uint32_t intno, void* user) {
  Watch* w = static_cast<Watch*>(user);
  uint16_t ax = reg16(uc, UC_X86_REG_AX);
  if (intno == 0x21 && (ax >> 8) == 0x4C)
    w->run->exited = true;
  else
    w->run->failure = "interrupt " + std::to_string(intno) + " with ax " + std::to_string(ax);
  uc_emu_stop(uc);
}

// Called before the instruction at address executes. A HLT therefore stops the run with exited
// still false, and dos_run then fills in the failure.
void on_code(uc_engine* uc, uint64_t address, uint32_t, void* user) {
  Watch* w = static_cast<Watch*>(user);
  if (address == w->watched) w->run->watch_hits++;
  uint8_t op = 0;
  uc_mem_read(uc, address, &op, 1);
  if (op == 0xF4) uc_emu_stop(uc);  // HLT ends the run as well
}

}  // namespace

DosRun dos_run(const std::string& file, bool relocate, uint16_t data_para, uint16_t watch) {
  DosRun run;
  if (file.size() < 28) {
    run.failure = "no header";
    return run;
  }
  uint16_t last = word_at(file, 2), pages = word_at(file, 4), count = word_at(file, 6);
  size_t header = static_cast<size_t>(word_at(file, 8)) * 16;
  // last is the number of bytes used in the final page, 0 meaning a full one: 3 pages with last 64
  // give 1536 - 448 = 1088.
  size_t size = static_cast<size_t>(pages) * 512 - (last != 0 ? 512 - last : 0);
  if (size > file.size()) size = file.size();
  // Keeps size - header from wrapping around in the copy below.
  if (header > size) {
    run.failure = "header beyond the file";
    return run;
  }
  // This and the checks above come before uc_open, so their returns have no engine to close.
  if (!relocate && count != 0) {
    run.failure = "fixups left in the file";
    return run;
  }

  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
    run.failure = "no emulator";
    return run;
  }
  uc_mem_map(uc, 0, 0x100000, UC_PROT_ALL);
  const uint64_t base = static_cast<uint64_t>(DOS_LOAD_SEGMENT) * 16;
  uc_mem_write(uc, base, file.data() + header, size - header);
  if (relocate) {
    size_t table = word_at(file, 24);
    for (size_t i = 0; i < count; i++) {
      uint16_t off = word_at(file, table + 4 * i), seg = word_at(file, table + 4 * i + 2);
      uint64_t at = static_cast<uint64_t>(DOS_LOAD_SEGMENT + seg) * 16 + off;
      uint8_t w[2] = {0, 0};
      uc_mem_read(uc, at, w, 2);
      // A stored segment of 0 becomes 0x1000; the sum is cut to 16 bits.
      uint16_t v = static_cast<uint16_t>((w[0] | (w[1] << 8)) + DOS_LOAD_SEGMENT);
      w[0] = static_cast<uint8_t>(v);
      w[1] = static_cast<uint8_t>(v >> 8);
      uc_mem_write(uc, at, w, 2);
    }
  }

  uint32_t zero = 0, flags = 0x0002;
  for (int r : {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
                UC_X86_REG_BP})
    uc_reg_write(uc, r, &zero);
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &flags);
  uint32_t cs = DOS_LOAD_SEGMENT + word_at(file, 22), ip = word_at(file, 20);
  uint32_t ss = DOS_LOAD_SEGMENT + word_at(file, 14), sp = word_at(file, 16);
  // DOS puts the 256-byte PSP, 0x10 paragraphs, right below the image and starts the program with
  // DS and ES on it.
  uint32_t psp = DOS_LOAD_SEGMENT - 0x10;
  uc_reg_write(uc, UC_X86_REG_CS, &cs);
  uc_reg_write(uc, UC_X86_REG_SS, &ss);
  uc_reg_write(uc, UC_X86_REG_SP, &sp);
  uc_reg_write(uc, UC_X86_REG_DS, &psp);
  uc_reg_write(uc, UC_X86_REG_ES, &psp);

  // The hooks get a pointer to w, so it must stay alive until uc_emu_start has returned.
  Watch w{&run, base + watch};
  uc_hook intr_hook, code_hook;
  uc_hook_add(uc, &intr_hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &w, 1, 0);
  uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), &w, 1, 0);
  // The limit of 100000 instructions ends a program that loops; such a run is reported as not
  // ended through int 21h.
  uc_err err = uc_emu_start(uc, static_cast<uint64_t>(cs) * 16 + ip, 0xFFFFF, 0, 100000);
  // A failure recorded by on_interrupt is kept in preference to the emulator's own error.
  if (err != UC_ERR_OK && run.failure.empty()) run.failure = uc_strerror(err);
  if (!run.exited && run.failure.empty()) run.failure = "did not end through int 21h";

  run.ax = reg16(uc, UC_X86_REG_AX);
  run.bx = reg16(uc, UC_X86_REG_BX);
  run.cx = reg16(uc, UC_X86_REG_CX);
  run.dx = reg16(uc, UC_X86_REG_DX);
  run.si = reg16(uc, UC_X86_REG_SI);
  run.di = reg16(uc, UC_X86_REG_DI);
  run.bp = reg16(uc, UC_X86_REG_BP);
  run.sp = reg16(uc, UC_X86_REG_SP);
  run.flags = reg16(uc, UC_X86_REG_EFLAGS);
  // The subtraction wraps in 16 bits: a DS still on the PSP, 0x0FF0, comes out as 0xFFF0.
  run.cs = static_cast<uint16_t>(reg16(uc, UC_X86_REG_CS) - DOS_LOAD_SEGMENT);
  run.ds = static_cast<uint16_t>(reg16(uc, UC_X86_REG_DS) - DOS_LOAD_SEGMENT);
  run.ss = static_cast<uint16_t>(reg16(uc, UC_X86_REG_SS) - DOS_LOAD_SEGMENT);
  run.data.resize(256);
  uc_mem_read(uc, static_cast<uint64_t>(DOS_LOAD_SEGMENT + data_para) * 16, run.data.data(), run.data.size());
  uc_close(uc);
  return run;
}
