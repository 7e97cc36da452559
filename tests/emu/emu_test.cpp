// The far-call rewrite on a real 16-bit program: farcalls.asm runs in an
// emulator as a DOS loader would start it, then callmend rewrites it (and,
// separately, only stamps it), and the rewritten program, loaded without
// relocation, must compute exactly what the original computed.
#include <gtest/gtest.h>

#include <string>

#include "dosload.h"
#include "e2e.h"

namespace {

// Where things lie in farcalls.asm's load image.
constexpr uint16_t DATA_PARA = 0x20;
constexpr uint16_t NEARFAR = 0x0180;
constexpr int HEADER_BYTES = 64;
// The segment words of the five far calls, in table order.
constexpr uint16_t FIXUPS[] = {0x000E, 0x001D, 0x004A, 0x0053, 0x00C7};

uint16_t word(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

uint16_t word(const std::string& f, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(f[at]) | (static_cast<uint8_t>(f[at + 1]) << 8));
}

// Flags that the program's instructions decide: OF DF SF ZF AF PF CF.
constexpr uint16_t FLAG_MASK = 0x0CD5;

// The results of the original program, worked out from its source.
void expect_original_results(const DosRun& r) {
  ASSERT_EQ(r.failure, "");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(word(r.data, 0x00), 49);      // 7 * 7
  EXPECT_EQ(word(r.data, 0x02), 0x2144);  // 0x1234 + 0x0F0F + carry
  EXPECT_EQ(word(r.data, 0x04), 0x1E1E);  // 0x0F0F rotated left, carry 0 in
  EXPECT_EQ(word(r.data, 0x06) & FLAG_MASK, 0x0014);  // after adc: AF PF
  EXPECT_EQ(word(r.data, 0x08) & FLAG_MASK, 0x0044);  // after cmp, back in main: ZF PF
  EXPECT_EQ(word(r.data, 0x0A), 17);      // (3*3+1) + (2*2+1) + (1*1+1)
  EXPECT_EQ(word(r.data, 0x0C), 2);       // inner's last value
  const uint16_t at_peek[] = {0xA1A1, 0xB2B2, 0xC3C3, 0xD4D4, 0x5E5E, 0x6F6F, 0x7A7A};
  for (size_t i = 0; i < 7; i++) EXPECT_EQ(word(r.data, 0x10 + 2 * i), at_peek[i]) << i;
  EXPECT_EQ(word(r.data, 0x1E) & FLAG_MASK, 0x0C45);  // OF DF ZF PF CF
  EXPECT_EQ(word(r.data, 0x20), 0x00FC);  // far return address on the stack
  EXPECT_EQ(word(r.data, 0x22), 0x004C);  // behind the 5-byte call
  EXPECT_EQ(word(r.data, 0x24), DOS_LOAD_SEGMENT);
  EXPECT_EQ(word(r.data, 0x26), DOS_LOAD_SEGMENT);
  EXPECT_EQ(word(r.data, 0x28), 0x0100);  // the stack balanced
  EXPECT_EQ(word(r.data, 0x2A), 0x600D);
  EXPECT_EQ(r.ax, 0x4C00);
  EXPECT_EQ(r.watch_hits, 0);
}

void expect_same_run(const DosRun& a, const DosRun& b) {
  EXPECT_EQ(b.failure, a.failure);
  EXPECT_EQ(b.exited, a.exited);
  EXPECT_EQ(b.data, a.data);
  EXPECT_EQ(b.ax, a.ax);
  EXPECT_EQ(b.bx, a.bx);
  EXPECT_EQ(b.cx, a.cx);
  EXPECT_EQ(b.dx, a.dx);
  EXPECT_EQ(b.si, a.si);
  EXPECT_EQ(b.di, a.di);
  EXPECT_EQ(b.bp, a.bp);
  EXPECT_EQ(b.sp, a.sp);
  EXPECT_EQ(b.flags, a.flags);
  EXPECT_EQ(b.cs, a.cs);
  EXPECT_EQ(b.ds, a.ds);
  EXPECT_EQ(b.ss, a.ss);
}

class FarCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    original = read_file(EMU_PROGRAM);
    ASSERT_EQ(original.size(), 1088u);
    ASSERT_EQ(word(original, 6), 5);
    dir = make_scratch_dir();
    write_file(dir + "/farcalls.EXM", original);
    write_file(dir + "/farcalls.MAP", read_file(EMU_MAP));
  }
  std::string original;  // the assembled program
  std::string dir;       // where callmend works on a copy
};

TEST_F(FarCalls, PatchedProgramComputesTheSame) {
  DosRun before = dos_run(original, true, DATA_PARA, NEARFAR);
  expect_original_results(before);

  RunResult r = run_program(CALLMEND_EXE, {"-p", "farcalls"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "patching 5 fixups ...\te\t1d\t4a\t53\tc7\r\n"
            "Converted farcalls, data segment 20, 0 fixups\r\n");
  EXPECT_EQ(r.err, "");

  std::string patched = read_file(dir + "/farcalls.EXM");
  ASSERT_EQ(patched.size(), original.size());
  EXPECT_EQ(patched.substr(0, 2), "DL");
  EXPECT_EQ(word(patched, 6), 0);
  EXPECT_EQ(word(patched, 26), DATA_PARA);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(word(patched, 28 + 4 * i), 0) << i;
    EXPECT_EQ(word(patched, 30 + 4 * i), 0) << i;
    size_t call = HEADER_BYTES + FIXUPS[i] - 3;
    EXPECT_EQ(static_cast<uint8_t>(patched[call]), 0xE8) << i;
    EXPECT_EQ(word(patched, call + 1), static_cast<uint16_t>(NEARFAR - FIXUPS[i])) << i;
    EXPECT_EQ(word(patched, call + 3), word(original, call + 1)) << i;
  }

  DosRun after = dos_run(patched, false, DATA_PARA, NEARFAR);
  expect_same_run(before, after);
  // Every far call went through _nearfar: five calls, inner three times.
  EXPECT_EQ(after.watch_hits, 7);
}

TEST_F(FarCalls, StampLeavesTheFixupsToTheLoader) {
  DosRun before = dos_run(original, true, DATA_PARA, NEARFAR);
  expect_original_results(before);

  RunResult r = run_program(CALLMEND_EXE, {"farcalls"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Converted farcalls, data segment 20, 5 fixups\r\n");
  EXPECT_EQ(r.err, "");

  std::string stamped = read_file(dir + "/farcalls.EXM");
  std::string expected = original;
  expected[0] = 'D';
  expected[1] = 'L';
  expected[26] = DATA_PARA;
  expected[27] = 0;
  EXPECT_EQ(stamped, expected);

  DosRun after = dos_run(stamped, true, DATA_PARA, NEARFAR);
  expect_same_run(before, after);
  EXPECT_EQ(after.watch_hits, 0);
}

}  // namespace
