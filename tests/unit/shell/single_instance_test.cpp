// Whether a launch runs or hands over, for each thing the platform can find on the bus.
#include "shell/single_instance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "unit/shell/window/fake_platform.hpp"

namespace velmar {
namespace {

// Shared by capture() and the case loop, which empties it before every case, so a warning left by
// one case cannot satisfy the next.
std::vector<std::string> g_warnings;
void capture(log::Level level, std::string_view message) {
  if (level == log::Level::Warning) g_warnings.emplace_back(message);
}

TEST(SingleInstanceTest, HandsOverOnlyToAConfirmedVelmar) {
  using Outcome = platform::InstanceClaim::Outcome;
  struct Case {
    const char* name;
    platform::InstanceClaim claim;
    Launch launch;
    std::string warning;  // empty: none
  } cases[] = {
      {"owned here", {Outcome::Owned, ""}, Launch::Run, ""},
      {"a velmar presented its window", {Outcome::HandedOver, ""}, Launch::End, ""},
      {"another owner refused",
       {Outcome::NotHandedOver, "No such interface"},
       Launch::Run,
       "kr.velmar.desktop is owned by another process on the session bus that did not present a "
       "velmar window (No such interface); starting as a separate instance"},
      {"another owner kept silent",
       {Outcome::NotHandedOver, "no answer in time"},
       Launch::Run,
       "kr.velmar.desktop is owned by another process on the session bus that did not present a "
       "velmar window (no answer in time); starting as a separate instance"},
      {"no session bus", {Outcome::Unavailable, ""}, Launch::Run, ""},
      {"a failing bus",
       {Outcome::Unavailable, "refused"},
       Launch::Run,
       "running without the session bus: refused"},
  };
  // From here until the sink is reset at the end of the test, what the code under test logs as a
  // warning lands in g_warnings.
  log::set_sink(capture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_warnings.clear();
    testing::FakeApp app;
    app.claim = c.claim;
    // The last argument is false here, so the claim is made; AutomationNeverClaims passes true and
    // expects that it is not.
    EXPECT_EQ(claim_single_instance(app, "kr.velmar.desktop", false), c.launch);
    // Start-up waits for the running velmar's answer for five seconds at most.
    EXPECT_EQ(app.claim_budgets, std::vector{std::chrono::milliseconds(5000)});
    // The whole list is compared, so an extra warning fails as surely as a missing one. An empty
    // `warning` stands for an empty list, not for one empty message.
    EXPECT_EQ(g_warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
  log::set_sink(nullptr);
}

TEST(SingleInstanceTest, AutomationNeverClaims) {
  testing::FakeApp app;
  // HandedOver ends the launch in the test above. Getting Run here, with no budget recorded, shows
  // that claim_instance was not even called.
  app.claim = {platform::InstanceClaim::Outcome::HandedOver, ""};
  EXPECT_EQ(claim_single_instance(app, "kr.velmar.desktop", true), Launch::Run);
  EXPECT_TRUE(app.claim_budgets.empty());
}

}  // namespace
}  // namespace velmar
