// The shaders as a run of the host program shows them: the Test Pattern shader's build line, once per start.
#include <gtest/gtest.h>

#include <string>

#include "host_run.h"

namespace {

TEST(ShaderStartupE2E, TestPatternBannerOncePerStart) {
    const HostRunResult r = RunHostProgram("");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(r.startup_notices,
              "HalyxEngine: Test Pattern shader build 2026-09-17 (issue #68 numbered card)\n");
    EXPECT_EQ(r.output.find("HalyxEngine:"), std::string::npos) << r.output;
}

}  // namespace
