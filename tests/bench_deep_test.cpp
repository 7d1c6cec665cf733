// The benchmark on a deep view: the steps a plain iteration needs against those iterated.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files.h"
#include "kernels.h"
#include "tool_run.h"

namespace {

struct Counts {
  long long needed = -1, computed = -1, skipped = -1;
  std::string kernel;
};

Counts counts_of(const std::string& out) {
  Counts c;
  const size_t at = out.find("needed_iterations=");
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at, "needed_iterations=%lld computed_iterations=%lld skipped_iterations=%lld",
                &c.needed, &c.computed, &c.skipped);
  const size_t named = out.find("kernel=");
  if (named != std::string::npos) c.kernel = out.substr(named + 7, out.find('\n', named) - named - 7);
  return c;
}

TEST(BenchDeep, PrintsTheStepsNeededAndThoseComputed) {
  files::TempDir dir;
  // About 1e-100 wide around i, a little off it.
  const std::string zeros(100, '0');
  files::write(dir / "v.fra", "MANDELBROT\r\nx1=-0." + zeros + "2\r\ny1=0." + std::string(100, '9') +
                                  "8\r\nx2=0." + zeros + "3\r\ny2=1." + zeros + "1\r\na1=10\r\np1=2\r\n"
                                  "a2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=3000\r\n");
  const ToolRun fast = run_tool(dir, dir.path(), "cardiolux-bench", "--deep v.fra --size 32x24 --repeat 1");
  ASSERT_EQ(fast.status, 0) << fast.err;
  const ToolRun exact =
      run_tool(dir, dir.path(), "cardiolux-bench", "--deep v.fra --size 32x24 --repeat 1 --exact");
  ASSERT_EQ(exact.status, 0) << exact.err;
  const Counts f = counts_of(fast.out), e = counts_of(exact.out);
  EXPECT_GT(e.needed, 32 * 24 * 100) << exact.out;
  EXPECT_EQ(e.computed, e.needed);
  EXPECT_EQ(f.needed, e.needed) << "the same picture either way";
  EXPECT_GT(f.computed, 0);
  EXPECT_LT(f.computed * 4, f.needed) << fast.out;
  EXPECT_EQ(f.skipped, f.needed - f.computed);
  EXPECT_EQ(e.skipped, 0);
  EXPECT_NE(mandel_kernel_named(f.kernel), nullptr) << fast.out;
}

TEST(BenchDeep, RefusesWhatItCannotTake) {
  files::TempDir dir;
  for (const char* args : {"--deep missing.fra", "--deep v.fra --scalar", "--deep v.fra --limit 0",
                           "--deep v.fra --view 0,0,1,1", "--deep"}) {
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-bench", args);
    EXPECT_NE(r.status, 0) << args;
  }
}

}  // namespace
