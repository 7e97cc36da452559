/*
 * Checks that run_program returns echo's exit status and output, line feed included.
 */
#include <gtest/gtest.h>
#include "e2e.h"
TEST(Smoke, HarnessRuns) {
  RunResult r = run_program("/bin/echo", {"hi"}, "/tmp");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "hi\n");
}
