// Which pages may notify and what the gate lets through, against the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "shell/notifications/notifications.hpp"
#include "shell/window/window_manager.hpp"
#include "unit/shell/window/fake_platform.hpp"

namespace velmar {
namespace {

using namespace std::chrono_literals;

// The sink is a plain function with no object to keep state in, so the captured lines live here
// and the fixture clears them before each test.
std::vector<std::string> g_lines;
void capture(log::Level, std::string_view message) { g_lines.emplace_back(message); }

// Runs the gate on a clock the test sets by hand, so ten seconds pass without waiting, and
// captures the log to count burst messages.
class NotificationGateTest : public ::testing::Test {
 protected:
  NotificationGateTest() {
    g_lines.clear();
    log::set_sink(capture);
  }
  // Restores the sink, so that logging after this test no longer reaches capture.
  ~NotificationGateTest() override { log::set_sink(nullptr); }

  std::size_t burst_lines() const {
    std::size_t count = 0;
    // Adds the comparison as 0 or 1, counting each matching line once however often the words
    // occur in it.
    for (const auto& line : g_lines) count += line.find("too fast") != std::string::npos;
    return count;
  }

  NotificationGate::Clock::time_point now_{};
  // The gate reads now_ through this lambda, so a test moves the gate's time simply by assigning
  // to now_.
  NotificationGate gate_{[this] { return now_; }};
};

// Only the body is ever escaped; the title goes out unchanged in either case. Treating an unknown
// service as one that renders markup means that, at worst, entities show as text, instead of a
// page's tags being rendered.
TEST_F(NotificationGateTest, EscapesUnlessTheServiceSaidItShowsPlainText) {
  const platform::NotificationRequest request{"<i>t</i>", "<b>x</b>"};
  EXPECT_EQ(gate_.admit(request, {.body_markup = true})->body, "&lt;b&gt;x&lt;/b&gt;");
  // Not known yet: taken to render markup.
  EXPECT_EQ(gate_.admit(request, {})->body, "&lt;b&gt;x&lt;/b&gt;");
  const auto plain = gate_.admit(request, {.body_markup = false});
  EXPECT_EQ(plain->body, "<b>x</b>");
  EXPECT_EQ(plain->title, "<i>t</i>");
}

// The ten requests at 0 to 900 ms use up the budget, and the 50 refusals at 1 s make one burst
// with one log line. At exactly 10 s the request from 0 ms no longer counts, which frees one
// place. The refusal after that starts a second burst, as an admitted request ended the first.
TEST_F(NotificationGateTest, TenInTenSecondsThenOneLogLinePerBurst) {
  const platform::NotificationRequest request{"t", "b"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(gate_.admit(request, {})) << i;
    now_ += 100ms;
  }
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(gate_.admit(request, {}));
  EXPECT_EQ(burst_lines(), 1u);
  now_ = NotificationGate::Clock::time_point{} + 10s;  // the first has left the window
  EXPECT_TRUE(gate_.admit(request, {}));
  EXPECT_FALSE(gate_.admit(request, {}));
  EXPECT_EQ(burst_lines(), 2u);
}

// Members are built in the order they are declared, not as listed in the constructor. bridge_
// needs context_ first, and windows_ takes the other four, so it comes last and is destroyed
// first.
class NotificationWindowTest : public ::testing::Test {
 protected:
  NotificationWindowTest()
      : context_(build_app_context()),
        bridge_(PageBridge::Options{context_.authority, "https://app.velmar.kr/", "k", "linux"}),
        windows_(app_, context_, bridge_, tasks_) {}

  WindowSpec spec(std::string label) {
    WindowSpec spec = main_window_spec("https://app.velmar.kr/");
    spec.label = std::move(label);
    return spec;
  }

  testing::FakeApp app_;
  AppContext context_;
  TaskRuntime tasks_{1};
  PageBridge bridge_;
  WindowManager windows_;
};

// The origin has no path or trailing slash, unlike the address the window opens. The script must
// also run in subframes, hence main_frame_only is false.
TEST_F(NotificationWindowTest, OnlyTheHostedOriginMayNotifyAndEveryFrameGetsTheScript) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  const platform::WindowSetup& setup = app_.setups.at(0);
  EXPECT_EQ(setup.notification_origins, std::vector<std::string>{"https://app.velmar.kr"});
  const auto script = notification_script();
  EXPECT_NE(script.source.find("requestPermission"), std::string::npos);
  EXPECT_FALSE(script.main_frame_only);
  // Looks for the script by its source among all those placed in the window, so its position does
  // not matter.
  const bool placed = std::any_of(setup.scripts.begin(), setup.scripts.end(),
                                  [&](const auto& s) { return s.source == script.source; });
  EXPECT_TRUE(placed);
}

TEST_F(NotificationWindowTest, AClickOnTheDesktopBringsOnlyItsWindowForward) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(spec("second")).ok());
  // Windows are listed in the order they were opened, so at(1) is "second".
  app_.windows.at(1)->events.on_notification_clicked();
  EXPECT_EQ(app_.windows.at(0)->presents, 0);
  EXPECT_EQ(app_.windows.at(1)->presents, 1);
}

// Two windows send eight requests each, 16 in all, and only ten get through. With a budget of ten
// per window all 16 would pass, so the total shows that the limit is shared.
TEST_F(NotificationWindowTest, AllWindowsShareOneBudget) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(spec("second")).ok());
  // The length is given because a string made from the literal alone would end at the NUL. The
  // body expected below has a blank in its place.
  const platform::NotificationRequest request{"t", std::string("a\0b", 3)};
  int sent = 0;
  for (int i = 0; i < 8; ++i) {
    for (testing::FakeWindow* window : app_.windows) {
      if (auto text = window->events.on_notification(request, {.body_markup = false})) {
        EXPECT_EQ(text->body, "a b");
        ++sent;
      }
    }
  }
  EXPECT_EQ(sent, 10);
}

}  // namespace
}  // namespace velmar
