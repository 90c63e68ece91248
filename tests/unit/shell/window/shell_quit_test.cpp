// The shell's own end of a run against the recording platform.
#include <gtest/gtest.h>

#include "shell/shell.hpp"
#include "unit/shell/window/fake_platform.hpp"

namespace velmar {
namespace {

TEST(ShellQuit, DownloadsStillRunningWhenTheLoopEndsAreCancelled) {
  testing::FakeApp app;
  Shell shell(build_app_context(), app, "k");
  ASSERT_TRUE(shell.start().ok());
  // The fake loop runs start-up and ends at once; the order comes only after it.
  app.exit_code = 0;
  auto code = shell.run();
  ASSERT_TRUE(code.ok());
  EXPECT_EQ(app.setups.size(), 1u);
  EXPECT_EQ(app.download_cancels, std::vector<std::string>{"the application ended"});
}

}  // namespace
}  // namespace velmar
