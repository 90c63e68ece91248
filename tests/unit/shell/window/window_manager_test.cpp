// The shell's window rules against a recording platform: what a window is
// created with, the close flow, downloads, side buttons, crashes, script order.
#include "shell/window/window_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "shell/window/content_sandbox.hpp"
#include "unit/shell/window/fake_platform.hpp"

namespace velmar {
namespace {

// Each test drives the manager through the fake platform: it opens windows, calls the event
// handlers the manager installed in them, and reads what the fake recorded. Posted work runs only
// when a test drains the queue or runs a delayed task.
class WindowManagerTest : public ::testing::Test {
 protected:
  WindowManagerTest()
      : context_(build_app_context()),
        bridge_(PageBridge::Options{context_.authority, "https://app.velmar.kr/", "k", "linux"}),
        windows_(app_, context_, bridge_, tasks_) {
    // Makes the end of the last window visible to the tests as an exit code in the fake
    // application.
    windows_.on_last_window_closed([this] { app_.exit(0); });
  }

  // The main window's definition under another label, because a second window with a label already
  // in use is refused.
  WindowSpec spec(std::string label) {
    WindowSpec spec = main_window_spec("https://app.velmar.kr/");
    spec.label = std::move(label);
    return spec;
  }

  // The order of the members matters. They are built from top to bottom, and the manager, which is
  // given the other four, comes last and so is destroyed first.
  testing::FakeApp app_;
  AppContext context_;
  TaskRuntime tasks_{1};
  PageBridge bridge_;
  WindowManager windows_;
};

TEST_F(WindowManagerTest, MainWindowIsCreatedFromItsDefinition) {
  // Takes the window from the application's own configuration, so this test also pins the
  // compiled-in values.
  ASSERT_TRUE(windows_.open(context_.config.app.windows.at(0)).ok());
  ASSERT_EQ(app_.setups.size(), 1u);
  const platform::WindowSetup& setup = app_.setups[0];
  EXPECT_EQ(setup.url, "https://app.velmar.kr/");
  EXPECT_EQ(std::make_pair(setup.window.width, setup.window.height), std::make_pair(1280.0, 820.0));
  EXPECT_FALSE(setup.window.position);  // centred by the platform
  EXPECT_EQ(setup.schemes, (std::vector<std::string>{"deskhost", "ipc"}));
  EXPECT_EQ(setup.message_channel, "ipc");
  ASSERT_TRUE(setup.window.icon);
  EXPECT_EQ(setup.window.icon->width, 512u);
  EXPECT_FALSE(setup.scripts.empty());
  EXPECT_EQ(setup.data_store.kind, platform::DataStore::Kind::Persistent);
  // The compiled-in user agent, naming the platform the shell runs on.
  EXPECT_EQ(setup.web_view.user_agent,
            "Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/26.0 Safari/605.1.15");
}

// The platform is asked once; every window then carries the same decision.
TEST_F(WindowManagerTest, EveryWindowRunsItsPagesInTheSandboxWhereTheSystemCan) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(spec("second")).ok());
  // Two windows were opened, but the system was asked about the sandbox once.
  EXPECT_EQ(app_.sandbox_asked, 1);
  for (const platform::WindowSetup& setup : app_.setups) {
    EXPECT_TRUE(setup.sandbox.enabled) << setup.window.label;
    EXPECT_TRUE(setup.sandbox.paths.empty()) << setup.window.label;  // nothing of the user's
  }
}

// Works on the two functions directly, without a window: one turns the support report into the
// setting, the other into the text of the warning.
TEST(ContentSandboxTest, WithoutSupportPagesRunUnconfinedAndTheWarningSaysWhyAndHow) {
  using Problem = platform::SandboxSupport::Problem;
  struct Row {
    platform::SandboxSupport support;
    // Parts that have to occur in the warning; their order is not checked.
    std::vector<std::string> named;  // the reason, then the fix
  };
  const std::vector<Row> rows = {
      {{Problem::Missing, "/usr/bin/bwrap"}, {"/usr/bin/bwrap is not installed", "Install"}},
      {{Problem::Fails, "/usr/bin/bwrap: No permissions to create a new namespace"},
       {"No permissions to create a new namespace", "user.max_user_namespaces"}},
      {{Problem::TurnedOff, "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"},
       {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set", "Unset it"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.support.detail);
    EXPECT_FALSE(content_sandbox(row.support).enabled);
    const std::string warning = sandbox_warning(row.support);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(warning.rfind("web pages run without a sandbox: ", 0), 0u) << warning;
    for (const std::string& text : row.named) {
      EXPECT_NE(warning.find(text), std::string::npos) << warning;
    }
  }
  // A report with nothing filled in means no problem: the sandbox is on and there is no warning to
  // log.
  EXPECT_TRUE(content_sandbox({}).enabled);
  EXPECT_EQ(sandbox_warning({}), "");
}

TEST_F(WindowManagerTest, RefusalsLeaveNoWindowBehind) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  auto twice = windows_.open(spec("main"));
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error(), "a window with label `main` already exists");
  EXPECT_EQ(twice.error_kind(), ErrorKind::Refused);
  WindowSpec data = spec("data");
  // A data: address is turned down as invalid input, a different kind of error from the refused
  // label above.
  data.url = WindowUrl::custom_scheme("data:text/html,x");
  EXPECT_EQ(windows_.open(data).error_kind(), ErrorKind::InvalidInput);
  app_.fail_windows = true;
  // The platform's own error text is passed on word for word.
  EXPECT_EQ(windows_.open(spec("other")).error(), "no window today");
  // Neither failed open may keep its label. A label left behind would make a later window of that
  // name look like a duplicate.
  EXPECT_EQ(windows_.labels(), (std::set<std::string>{"main"}));
}

TEST_F(WindowManagerTest, ClosingTheLastWindowExitsWithZero) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(spec("second")).ok());
  app_.windows[0]->request_close();
  // The end of a window is completed by posted work, so the exit code is read only after the queue
  // has been drained.
  app_.drain();
  EXPECT_FALSE(app_.exit_code);  // one window is left
  app_.windows[1]->request_close();
  app_.drain();
  EXPECT_EQ(app_.exit_code, 0);
  EXPECT_TRUE(windows_.labels().empty());
}

// The platform reports a window's end from inside its destroy signal; the
// release that follows must not reach a manager that has gone meanwhile.
TEST(WindowManagerLifetimeTest, ADestroyedWindowReleasedAfterItsManagerIsSkipped) {
  testing::FakeApp app;
  AppContext context = build_app_context();
  TaskRuntime tasks{1};
  PageBridge bridge(PageBridge::Options{context.authority, "https://app.velmar.kr/", "k", "linux"});
  // Held by pointer so that the test can end the manager while the application and its queue live
  // on.
  auto manager = std::make_unique<WindowManager>(app, context, bridge, tasks);
  bool last_closed = false;
  manager->on_last_window_closed([&] { last_closed = true; });
  WindowSpec spec = main_window_spec("https://app.velmar.kr/");
  ASSERT_TRUE(manager->open(spec).ok());
  // Counted just before the window is destroyed, so that the release can be told from tasks posted
  // while it was opened.
  const std::size_t posted = app.tasks.size();
  app.windows[0]->destroy();
  ASSERT_EQ(app.tasks.size(), posted + 1);  // the release, posted
  // The manager goes while the release is still queued. Draining then runs that task without its
  // manager, and the callback for the last window must not be reached.
  manager.reset();
  app.drain();
  EXPECT_FALSE(last_closed);
}

TEST_F(WindowManagerTest, APreventedCloseKeepsTheWindow) {
  std::vector<std::string> asked;
  // The hook is asked with the window's label, and true keeps the window open.
  windows_.hooks().close_prevented = [&](const std::string& label) {
    asked.push_back(label);
    return true;
  };
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  app_.windows[0]->request_close();
  app_.drain();
  EXPECT_EQ(asked, (std::vector<std::string>{"main"}));
  EXPECT_FALSE(app_.windows[0]->destroyed);
  EXPECT_FALSE(app_.exit_code);
}

// Builds the event for one press or release of a side button.
platform::SideButtonEvent side_button(platform::SideButtonEvent::Side side, bool pressed) {
  platform::SideButtonEvent event;
  event.side = side;
  event.pressed = pressed;
  return event;
}

TEST_F(WindowManagerTest, SideButtonsAndCrashes) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  // Opening has already recorded loads, so the test compares with this count and not with zero.
  const std::size_t loads = window.loads.size();
  window.events.on_web_process_terminated();
  // Not inside the termination report, but on the loop's next turn.
  EXPECT_EQ(window.loads.size(), loads);
  EXPECT_EQ(app_.run_delayed().count(), 0);
  EXPECT_EQ(window.loads.size(), loads + 1);

  // Moving back happens on the release, which is why pressed is false here.
  window.events.on_side_button(side_button(platform::SideButtonEvent::Side::Back, false));
  EXPECT_EQ(window.backs, 1);  // the fake page never cancels
  window.events.on_side_button(side_button(platform::SideButtonEvent::Side::Forward, false));
  EXPECT_EQ(window.forwards, 1);
  window.events.on_side_button(side_button(platform::SideButtonEvent::Side::Back, true));
  EXPECT_EQ(window.backs, 1);  // a press alone moves nothing
}

TEST_F(WindowManagerTest, ACrashReloadsTheLastAddressAlsoAfterSameDocumentMoves) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  // Only the first address is committed. The two moves after it stay in the same document and are
  // reported as changes of address, so the manager has to follow both kinds of event.
  window.events.on_load(platform::LoadEvent::Committed, "https://app.velmar.kr/");
  window.events.on_address_changed("https://app.velmar.kr/chats/42");
  window.events.on_address_changed("https://app.velmar.kr/chats/42#last");
  window.loads.clear();  // the view's own address is empty once its process died
  window.events.on_web_process_terminated();
  app_.run_delayed();
  EXPECT_EQ(window.loads, (std::vector<std::string>{"https://app.velmar.kr/chats/42#last"}));
}

TEST_F(WindowManagerTest, SchemeRequestsOfAWebViewTornDownGetTheGoneAnswers) {
  // Sends one request and waits for its answer. Blocking on the future keeps the promise alive
  // until the callback, which holds a reference to it, has run.
  auto answer = [&](const std::string& scheme, platform::HttpRequest request) {
    std::promise<platform::HttpResponse> answered;
    auto future = answered.get_future();
    windows_.answer_without_web_view(scheme, std::move(request),
                                     [&answered](platform::HttpResponse response) {
                                       answered.set_value(std::move(response));
                                     });
    return future.get();
  };
  auto header = [](const platform::HttpResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers) {
      if (n == name) return v;
    }
    // A missing header gives this text, so a failed comparison shows what happened.
    return std::string("(none)");
  };
  // %3A and %7C are the colon and the bar, so the command asked for is plugin:window|title.
  const auto invoke = answer("ipc", {"POST", "ipc://localhost/plugin%3Awindow%7Ctitle", {}, "{}"});
  EXPECT_EQ(invoke.status, 500);
  EXPECT_EQ(invoke.body, "failed to acquire webview reference");
  EXPECT_EQ(header(invoke, "Content-Type"), "text/plain");
  // The method is checked before the missing web view matters: a GET gets 405, not 500.
  EXPECT_EQ(answer("ipc", {"GET", "ipc://localhost/x", {}, ""}).status, 405);
  // The query and the slashes around the path are dropped before the asset is named, so /a/?x=1 is
  // reported as a.
  const auto local = answer("deskhost", {"GET", "deskhost://localhost/a/?x=1", {}, ""});
  EXPECT_EQ(local.status, 500);
  EXPECT_EQ(local.body, "asset not found: a");
  EXPECT_EQ(header(local, "Access-Control-Allow-Origin"), "null");
}

TEST_F(WindowManagerTest, NavigationAndNewWindows) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  platform::WindowEvents& events = app_.windows[0]->events;
  // With no guard installed, these four addresses pass: another site, text that is no address, the
  // shell's own scheme and a blob.
  EXPECT_TRUE(events.on_navigation({"https://elsewhere.example/"}));
  EXPECT_TRUE(events.on_navigation({"not a url"}));
  EXPECT_TRUE(events.on_navigation({"deskhost://localhost/index.html"}));
  EXPECT_TRUE(events.on_navigation({"blob:https://app.velmar.kr/1234"}));
  EXPECT_FALSE(events.on_new_window("https://elsewhere.example/"));
  EXPECT_FALSE(events.on_print_request());  // printing is the print command's alone
  EXPECT_TRUE(events.on_undisplayable_response("https://app.velmar.kr/file.bin"));
  // Added after the window was opened and still obeyed, so the guards are looked up at each
  // navigation. A guard returns true to let the address pass.
  windows_.hooks().navigation_guards.push_back(
      [](const std::string& url) { return url.find("blocked") == std::string::npos; });
  EXPECT_FALSE(events.on_navigation({"https://app.velmar.kr/blocked"}));
  // The guard would refuse this text, as it contains the word it looks for. It passes because
  // guards are not asked about text that cannot be read as an address.
  EXPECT_TRUE(events.on_navigation({"blocked but not a url"}));
}

TEST_F(WindowManagerTest, OtherProgramsOpenOncePerUserActionAndNeverForAScript) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  platform::WindowEvents& events = app_.windows[0]->events;
  const struct {
    const char* url;
    // The number ties a navigation to one act of the user; 0 means that there was none.
    unsigned long user_action;
  } navigations[] = {
      {"mailto:someone@example.com", 0},                            // a script alone
      {"mailto:first@example.com", 7},   {"tel:+821012345678", 7},  // the same click again
      {"smb://server/share", 8},         {"tel:+821012345678", 9},
  };
  for (const auto& navigation : navigations) {
    SCOPED_TRACE(navigation.url);
    // The main frame handles the user's input.
    events.on_frame_input(
        {platform::FrameInput::Kind::Began, true, "https://app.velmar.kr", navigation.user_action});
    // Cancelled in every case: the page stays as it was.
    EXPECT_FALSE(events.on_navigation({navigation.url, navigation.user_action}));
  }
  // Action 0 opens nothing. Action 7 opens the mail address and is then used up for the telephone
  // number. Action 8 asks for smb, which is not opened, and action 9 is new and opens its number.
  EXPECT_EQ(app_.opened_externally,
            (std::vector<std::string>{"mailto:first@example.com", "tel:+821012345678"}));
}

TEST_F(WindowManagerTest, OtherProgramsAskFirstAndOpenOnlyOnceTheUserAgrees) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  // One click is the user's input in the main frame followed by a navigation with the same action
  // number. The navigation itself is cancelled whether a question is shown or not.
  auto click = [&](unsigned long action, const char* url) {
    window.events.on_frame_input(
        {platform::FrameInput::Kind::Began, true, "https://app.velmar.kr", action});
    EXPECT_FALSE(window.events.on_navigation({url, action}));
  };
  // The mixed case checks that the scheme is matched without regard to case.
  click(1, "ZoomMtg://example.com/join?x=1");
  ASSERT_EQ(window.questions.size(), 1u);
  // Named in either language.
  EXPECT_NE(window.questions[0].message.find("Meetings"), std::string::npos);
  // The question shows the address as the page wrote it, capitals included.
  EXPECT_EQ(window.questions[0].detail, "ZoomMtg://example.com/join?x=1");
  click(2, "zoommtg://example.com/other");  // dropped: a question is open
  EXPECT_EQ(window.questions.size(), 1u);
  // A refusal opens nothing and is not remembered: the next click with this scheme asks again.
  window.answer(false);
  EXPECT_TRUE(app_.opened_externally.empty());

  click(3, "zoommtg://example.com/join");
  ASSERT_EQ(window.questions.size(), 2u);
  window.answer(true);
  EXPECT_EQ(app_.opened_externally, (std::vector<std::string>{"zoommtg://example.com/join"}));
}

TEST_F(WindowManagerTest, DevicesAreAskedForOnceForEveryWindowAndNeverOverABuiltInPage) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(spec("second")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  testing::FakeWindow& second = *app_.windows[1];
  // The last entry of loads serves as the address a window shows. Setting it puts both windows on
  // the hosted site, the only one that may ask here.
  for (testing::FakeWindow* shown : {&window, &second}) shown->loads = {"https://app.velmar.kr/"};
  std::vector<bool> answers;
  // Collects the answers from both windows in one list, in the order they were given.
  auto record = [&answers](bool allowed) { answers.push_back(allowed); };
  platform::ConsentRequest camera{.kind = platform::ConsentRequest::Kind::Capture, .detail = {}};
  camera.camera = true;

  window.events.on_consent_request(camera, record);
  ASSERT_EQ(window.questions.size(), 1u);
  EXPECT_EQ(window.questions[0].message, "Allow app.velmar.kr to use your camera?");
  window.answer(true);
  // The other window of the same run is not asked again.
  second.events.on_consent_request(camera, record);
  EXPECT_TRUE(second.questions.empty());
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  // The page's own query sees the permission given in the first window, without a question in the
  // second.
  EXPECT_EQ(second.events.on_consent_query("camera", "https://app.velmar.kr"),
            platform::ConsentState::Granted);

  // Live: the notice shows; Stop ends the capture, and the next one is asked for.
  window.events.on_capture_changed({.camera = true});
  ASSERT_EQ(window.notices.size(), 1u);
  ASSERT_TRUE(window.notices[0]);
  EXPECT_EQ(window.notices[0]->message, "app.velmar.kr is using your camera.");
  // Stopping through the notice also takes the permission back, which is why the query further
  // down gives Prompt and no longer Granted.
  window.events.on_capture_stop_requested();
  EXPECT_EQ(window.capture_stops, 1);
  window.events.on_capture_changed({});
  // An empty entry records that the notice was taken away.
  EXPECT_EQ(window.notices.back(), std::nullopt);
  EXPECT_EQ(window.events.on_consent_query("camera", "https://app.velmar.kr"),
            platform::ConsentState::Prompt);

  // Over the shell's own page, or another site's, nothing is asked.
  ASSERT_TRUE(window.events.on_load_failed("https://app.velmar.kr/",
                                           {platform::LoadFailure::Network, {}}));
  // The shell's own page is showing now, although the failed address belongs to the hosted site.
  // The request is answered with false at once.
  window.events.on_consent_request(camera, record);
  EXPECT_EQ(window.events.on_consent_query("camera", "https://app.velmar.kr"),
            platform::ConsentState::Denied);
  // Moves the second window to another site, where the permission given earlier does not hold.
  second.loads.push_back("https://elsewhere.example/");
  second.events.on_consent_request(camera, record);
  EXPECT_EQ(window.questions.size(), 1u);
  EXPECT_TRUE(second.questions.empty());
  // The first two are the user's consent and its reuse in the other window; the last two are the
  // refusals over the built-in page and the other site.
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
}

TEST_F(WindowManagerTest, PresentAllBringsEveryWindowForward) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(spec("second")).ok());
  // Checked with two windows because bringing only the first or the newest one forward would also
  // pass with one.
  windows_.present_all();
  EXPECT_EQ(app_.windows[0]->presents, 1);
  EXPECT_EQ(app_.windows[1]->presents, 1);
}

TEST_F(WindowManagerTest, NetworkFailureShowsTheOfflinePageAndRetries) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  const std::string url = "https://app.velmar.kr/";
  // Drops the load made by opening, so that the counts below cover retries only.
  window.loads.clear();

  // Cancelled and other failures show no page of the shell's; a cancelled
  // load keeps the web view's error page away too (the page stays as it was).
  EXPECT_TRUE(window.events.on_load_failed(url, {platform::LoadFailure::Cancelled, {}}));
  // The result tells the web view whether the failure has been dealt with. False leaves its own
  // error page to it.
  EXPECT_FALSE(window.events.on_load_failed(url, {platform::LoadFailure::Other, {}}));
  EXPECT_TRUE(window.builtin_pages.empty());

  ASSERT_TRUE(window.events.on_load_failed(url, {platform::LoadFailure::Network, {}}));
  ASSERT_EQ(window.builtin_pages.size(), 1u);
  EXPECT_EQ(window.builtin_pages[0].first, url);
  // Runs the waiting retry and returns the delay it was planned with.
  EXPECT_EQ(app_.run_delayed().count(), 1000);
  EXPECT_EQ(window.loads, std::vector<std::string>{url});

  // The retry did not commit before this failure, so the attempts go on counting and the next
  // delay is 2000.
  window.events.on_load_failed(url, {platform::LoadFailure::Network, {}});
  // Connectivity comes back before the timer: retried at once, the timer then does nothing.
  window.events.on_network_available();
  EXPECT_EQ(window.loads.size(), 2u);
  // The timer set for the second failure is still in the queue. It runs, but the retry it was
  // meant for has been made, so the count of loads stays at two.
  EXPECT_EQ(app_.run_delayed().count(), 2000);
  EXPECT_EQ(window.loads.size(), 2u);

  // The page loads: nothing is pending any more, and a later failure starts over.
  window.events.on_load(platform::LoadEvent::Committed, url);
  window.events.on_network_available();
  EXPECT_EQ(window.loads.size(), 2u);
  window.events.on_load_failed(url, {platform::LoadFailure::Network, {}});
  // The commit has reset the count of attempts: the delay is 1000 again, not 4000.
  EXPECT_EQ(app_.run_delayed().count(), 1000);
}

TEST_F(WindowManagerTest, OtherSitesAndRefusedCertificatesWaitForTheUser) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  window.loads.clear();
  const struct {
    const char* url;
    platform::LoadError error;
    const char* shows;
    // Whether the page offers the way to the hosted application, which is pointless when that is
    // the address that failed.
    bool back;
  } cases[] = {
      {"https://example.com/", {platform::LoadFailure::Network, {}}, "could not reach", true},
      {"https://app.velmar.kr/",
       {platform::LoadFailure::Certificate, {.expired = true}},
       "It has expired.",
       false},
      {"https://example.com/",
       {platform::LoadFailure::Certificate, {.unknown_issuer = true}},
       "unknown authority",
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.shows);
    // Cleared for each row, so that exactly one page has to come from the failure below.
    window.builtin_pages.clear();
    ASSERT_TRUE(window.events.on_load_failed(row.url, row.error));
    ASSERT_EQ(window.builtin_pages.size(), 1u);
    const std::string& html = window.builtin_pages[0].second;
    EXPECT_NE(html.find(row.shows), std::string::npos) << html;
    EXPECT_EQ(html.find("id=\"back\" href=\"https://app.velmar.kr/\"") != std::string::npos,
              row.back);
    // Nothing planned, and the network coming back retries nothing.
    EXPECT_TRUE(app_.delayed.empty());
    // Without a planned retry there is nothing for the returning network to start, so the page
    // stays until the user acts.
    window.events.on_network_available();
    EXPECT_TRUE(window.loads.empty());
  }
  // Its content process gone, the waiting page is shown again, once.
  window.events.on_web_process_terminated();
  window.events.on_web_process_terminated();
  app_.drain();
  // One page is left from the last row and one is added. The process is reported gone twice, but
  // the page is shown again only once.
  EXPECT_EQ(window.builtin_pages.size(), 2u);
  EXPECT_TRUE(window.loads.empty());
}

TEST_F(WindowManagerTest, ABuiltinPageReachesNoCommand) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  const std::string app = "https://app.velmar.kr/";
  // Sends the same command request on behalf of the page and waits for the answer. Only the status
  // tells whether the bridge saw it: 500 comes from the bridge, 403 from the refusal before it.
  auto ask = [&] {
    std::promise<platform::HttpResponse> answered;
    auto answer = answered.get_future();
    window.events.on_scheme_request(
        "ipc", {"POST", "ipc://localhost/plugin%3Aapp%7Cversion", {}, "{}"},
        [&answered](platform::HttpResponse response) { answered.set_value(std::move(response)); });
    return answer.get();
  };
  // A malformed message gets an error written into the page, once the bridge has read it.
  auto message_answered = [&] {
    // Earlier scripts are cleared first, so anything found at the end was written in answer to
    // this message.
    window.evaluated.clear();
    window.events.on_script_message(app, std::string("{}"));
    std::promise<void> done;
    // Relies on the runtime taking tasks in the order they were given: once this one has run, the
    // message's own task is done.
    tasks_.spawn([&done] { done.set_value(); });  // after the message's own task
    done.get_future().wait();
    // The answer reaches the window through the loop, so the queue has to run before the scripts
    // are looked at.
    app_.drain();
    return !window.evaluated.empty();
  };
  window.events.on_load(platform::LoadEvent::Committed, app);
  EXPECT_EQ(ask().status, 500);  // the bridge read it: it has no Origin header
  EXPECT_TRUE(message_answered());

  // From here the built-in page is showing, although the address it stands for is still the hosted
  // one. The address alone therefore cannot decide whether the bridge may answer.
  window.events.on_load_failed(app, {platform::LoadFailure::Network, {}});
  const platform::HttpResponse refused = ask();
  EXPECT_EQ(refused.status, 403);
  EXPECT_TRUE(refused.headers.empty());  // nothing a page could read
  EXPECT_FALSE(message_answered());

  // A page of the site commits: the bridge answers again.
  window.events.on_load(platform::LoadEvent::Committed, app);
  EXPECT_EQ(ask().status, 500);
  EXPECT_TRUE(message_answered());
}

TEST_F(WindowManagerTest, CrashLoopsBackOffAndShowTheCrashPage) {
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  testing::FakeWindow& window = *app_.windows[0];
  const std::string url = "https://app.velmar.kr/page";
  // Makes this the address the window shows when its process ends, before any commit was reported
  // for it.
  window.loads.push_back(url);
  window.events.on_web_process_terminated();
  EXPECT_EQ(app_.run_delayed().count(), 0);  // at once, on the loop's next turn
  // Loaded by address: a crash before the first commit leaves nothing to reload.
  EXPECT_EQ(window.loads, (std::vector<std::string>{url, url}));
  EXPECT_EQ(window.reloads, 0);
  // The reload was the only delayed task, and the first crash plans nothing further.
  EXPECT_TRUE(app_.delayed.empty());

  // The crashes follow one another within the test, far too quickly for the back-off to start
  // over, so the delays run 0, 500, 1000 and 2000.
  window.events.on_web_process_terminated();
  EXPECT_EQ(app_.run_delayed().count(), 500);
  EXPECT_EQ(window.loads.size(), 3u);
  window.events.on_web_process_terminated();
  EXPECT_EQ(app_.run_delayed().count(), 1000);
  EXPECT_TRUE(window.builtin_pages.empty());

  // The fourth crash in a row is the first to show the page while the reload waits.
  window.events.on_web_process_terminated();
  ASSERT_EQ(window.builtin_pages.size(), 1u);
  // The crash page's own process ending changes nothing.
  window.events.on_web_process_terminated();
  EXPECT_EQ(window.builtin_pages.size(), 1u);
  // Still the one timer of the fourth crash. The end of the crash page's process neither adds a
  // second nor makes the wait longer.
  EXPECT_EQ(app_.delayed.size(), 1u);
  EXPECT_EQ(app_.run_delayed().count(), 2000);
  EXPECT_EQ(window.loads.back(), url);  // the crashed page comes back
}

TEST_F(WindowManagerTest, DownloadsGoToTheDownloadsFolderElseDownloadsInTheHomeFolder) {
  const auto folder = std::filesystem::temp_directory_path() / "velmar-wm-downloads";
  // Removes what an interrupted run may have left, since an existing file would change the names
  // expected below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "home");
  app_.folders[platform::UserFolder::Home] = folder / "home";
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  platform::WindowEvents& events = app_.windows[0]->events;

  // Starts a download and gives the path chosen for it, or an empty path when it was cancelled.
  auto path = [&](const std::string& name) {
    auto destination = events.on_download(name);
    return destination ? destination->path : std::filesystem::path();
  };
  app_.downloads = folder / "missing" / "Downloads";  // made on demand
  EXPECT_EQ(path("report.pdf"), folder / "missing" / "Downloads" / "report.pdf");
  // The first name is taken as soon as it is given out, although nothing has been written to it,
  // so two downloads started together do not share a file.
  EXPECT_EQ(path("report.pdf"), folder / "missing" / "Downloads" / "report (1).pdf");

  // No folder named, or the home folder itself: never the current folder.
  for (const auto& named :
       {std::optional<std::filesystem::path>(), std::optional(folder / "home")}) {
    app_.downloads = named;
    // Only the folder is compared, because the second round finds x.txt taken and gets another
    // name.
    EXPECT_EQ(path("x.txt").parent_path(), folder / "home" / "Downloads");
  }

  // A failed download takes its files with it; a later one may reuse the name.
  auto failed = events.on_download("x.txt");
  ASSERT_TRUE(failed);
  ASSERT_TRUE(std::filesystem::exists(failed->path));
  // Removes only the file claimed for this download. The x.txt from the loop above belongs to an
  // earlier one and has to stay.
  failed->failed("network gone");
  EXPECT_FALSE(std::filesystem::exists(failed->path));
  EXPECT_TRUE(std::filesystem::exists(folder / "home" / "Downloads" / "x.txt"));

  // As the web view does: its own file replaces the claimed one, and the
  // temporary file appears. Both are the download's; a link that later takes
  // the temporary name is not.
  for (const bool link_planted : {false, true}) {
    SCOPED_TRACE(link_planted ? "link planted" : "web view's files");
    auto download = events.on_download("y.txt");
    ASSERT_TRUE(download);
    // Written beside the claimed file and then renamed over it, so the path now leads to a
    // different file from the one the shell made.
    const std::filesystem::path own = download->path.string() + ".part";
    std::ofstream(own) << "partial";
    std::filesystem::rename(own, download->path);
    const std::filesystem::path temporary = download->path.string() + ".wkdownload";
    std::ofstream(temporary) << "partial";
    // Reports that the web view's files are in place. It has to come before the link is planted,
    // as the temporary file present at this moment is the one that counts as the download's.
    download->created();
    if (link_planted) {
      std::filesystem::remove(temporary);
      // The link points to a folder that the test still needs, so following it during the clean-up
      // would do visible harm.
      std::filesystem::create_symlink(folder / "home", temporary);
    }
    download->failed("network process ended");
    EXPECT_FALSE(std::filesystem::exists(download->path));
    EXPECT_EQ(std::filesystem::is_symlink(temporary), link_planted);
    // Looks at the entry itself and not at what a link leads to: the temporary file has to be
    // gone, while the link has to be left alone.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(temporary)), link_planted);
    // Takes away the link itself, not the folder it points to.
    std::filesystem::remove(temporary);
  }

  // A folder that cannot be made cancels the download.
  app_.downloads = folder / "home" / "Downloads" / "x.txt" / "Downloads";
  EXPECT_FALSE(events.on_download("y.txt"));
  std::filesystem::remove_all(folder);
}

TEST_F(WindowManagerTest, TheWebViewGetsTheShellsFixedSettings) {
  WindowSpec quiet = spec("quiet");
  quiet.javascriptDisabled = true;
  quiet.backgroundColor = Color{1, 2, 3, 4};
  quiet.proxyUrl = "http://proxy.velmar.kr:3128";
  ASSERT_TRUE(windows_.open(spec("main")).ok());
  ASSERT_TRUE(windows_.open(quiet).ok());
  // Both windows are open before the settings are looked at, so the list of setups no longer grows
  // while references into it are held.
  const platform::WebViewOptions& main = app_.setups.at(0).web_view;
  EXPECT_FALSE(main.developer_tools);
  EXPECT_TRUE(main.tab_to_links);
  EXPECT_FALSE(main.swipe_navigation);
  EXPECT_TRUE(main.autoplay);
  EXPECT_TRUE(main.javascript);
  EXPECT_FALSE(main.background);
  // The main window names no proxy, and the option stays empty.
  EXPECT_FALSE(main.proxy);
  // The context menu offers neither new windows nor the inspector.
  EXPECT_FALSE(app_.setups.at(0).context_menu.new_windows);
  EXPECT_FALSE(app_.setups.at(0).context_menu.developer_tools);

  const platform::WebViewOptions& other = app_.setups.at(1).web_view;
  EXPECT_FALSE(other.javascript);
  EXPECT_EQ(other.background, (Color{1, 2, 3, 4}));
  // The window takes the colour as well as its web view.
  EXPECT_FALSE(app_.setups.at(0).window.background);
  EXPECT_EQ(app_.setups.at(1).window.background, (Color{1, 2, 3, 4}));
  EXPECT_EQ(other.proxy, "http://proxy.velmar.kr:3128");
}

TEST_F(WindowManagerTest, DataDirectoryIsMadeAlsoWhenIncognitoAndWinsOverAnIdentifier) {
  const auto folder = std::filesystem::temp_directory_path() / "velmar-wm-data";
  std::filesystem::remove_all(folder);
  const DataStoreIdentifier id{0xab, 1};
  struct Case {
    const char* label;
    bool incognito;
    bool identifier;
    // The incognito row stays ephemeral although it names a directory. In the other row the
    // directory decides and the identifier is left out of the store.
    platform::DataStore::Kind kind;
    bool directory_used;
  } cases[] = {
      {"private", true, false, platform::DataStore::Kind::Ephemeral, false},
      {"both", false, true, platform::DataStore::Kind::Persistent, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WindowSpec data = spec(c.label);
    data.incognito = c.incognito;
    // Two levels below a folder that does not exist yet, so the missing parents have to be made
    // too.
    data.dataDirectory = (folder / c.label / "deep").string();
    if (c.identifier) data.dataStoreIdentifier = id;
    ASSERT_TRUE(windows_.open(data).ok());
    EXPECT_TRUE(std::filesystem::is_directory(*data.dataDirectory));
    const platform::DataStore& store = app_.setups.at(n++).data_store;
    EXPECT_EQ(store.kind, c.kind);
    // Both sides are booleans: the directory is expected in the store only where the row says that
    // it is used.
    EXPECT_EQ(store.data_directory == std::filesystem::path(*data.dataDirectory), c.directory_used);
    EXPECT_TRUE(store.identifier.empty());
  }
  std::filesystem::remove_all(folder);
}

TEST_F(WindowManagerTest, PreventOverflowFitsTheWindowIntoTheWorkArea) {
  struct Case {
    // Nothing, a plain yes or no, or a yes with a margin to keep free.
    std::optional<PreventOverflow> prevent;
    std::optional<std::pair<double, double>> area;
    // With a margin of 100 by 50, the area of 1920 by 1050 leaves 1820 by 1000. A window that is
    // already smaller than what is left keeps its 3000 by 2000.
    std::pair<double, double> size;
  } cases[] = {
      {std::nullopt, {{1920, 1050}}, {3000, 2000}},     // not asked: only the limits clamp
      {true, {{1920, 1050}}, {1920, 1050}},             // the work area itself
      {Margin{100, 50}, {{1920, 1050}}, {1820, 1000}},  // less the margin
      {false, {{1920, 1050}}, {3000, 2000}},            // turned off
      {true, std::nullopt, {3000, 2000}},               // no monitor known
      {Margin{10, 10}, {{4000, 3000}}, {3000, 2000}},   // already fits
  };
  // Serves as both the number in the label and the index of the setup, which works because each
  // round opens exactly one window.
  int n = 0;
  for (const auto& c : cases) {
    // Set before the window is opened, since that is when the size is worked out.
    app_.area = c.area;
    WindowSpec big = spec("w" + std::to_string(n));
    big.width = 3000;
    big.height = 2000;
    big.preventOverflow = c.prevent;
    ASSERT_TRUE(windows_.open(big).ok());
    const auto& options = app_.setups.at(n++).window;
    // The number has already been raised, so a failure in the first row prints 1.
    EXPECT_EQ(std::make_pair(options.width, options.height), c.size) << n;
  }
}

TEST_F(WindowManagerTest, WindowOptionsAreResolvedFromTheSpec) {
  WindowSpec placed = spec("placed");
  placed.x = 40;
  placed.y = 60;
  placed.minWidth = 300;
  // Takes away the minimum height the definition brings with it, to show that one limit may be set
  // without the other.
  placed.minHeight.reset();
  placed.maxHeight = 900;
  placed.theme = Theme::Dark;
  placed.decorations = false;
  placed.dragDropEnabled = false;
  // A full copy, so the position 40, 60 is still in it when centring is asked for.
  WindowSpec centred = placed;
  centred.label = "centred";
  centred.center = true;  // wins over a given position
  ASSERT_TRUE(windows_.open(placed).ok());
  ASSERT_TRUE(windows_.open(centred).ok());
  const platform::WindowOptions& options = app_.setups.at(0).window;
  EXPECT_EQ(options.label, "placed");
  EXPECT_EQ(options.position, std::make_pair(40.0, 60.0));
  EXPECT_EQ(options.min_width, 300);
  EXPECT_FALSE(options.min_height);
  EXPECT_EQ(options.max_height, 900);
  EXPECT_EQ(options.dark, true);
  EXPECT_FALSE(options.decorated);
  EXPECT_FALSE(options.file_drops);
  EXPECT_FALSE(app_.setups.at(1).window.position);  // no screen known: the toolkit centres

  // Centred by the shell on the screen that holds the given position.
  app_.screen_list = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, true},
                      {{1920, 0, 1000, 1000}, {1920, 100, 1000, 900}, false}};
  centred.label = "second";
  // Puts the position on the second screen, which spans 1920 to 2920. The y of 60 is kept from
  // above: it lies within that screen but over its work area, which starts at 100.
  centred.x = 2000;
  centred.width = 600;
  centred.height = 400;
  centred.minWidth.reset();
  centred.minHeight.reset();
  ASSERT_TRUE(windows_.open(centred).ok());
  // Centred in the work area: 1920 plus half of 1000 less 600 is 2120, and 100 plus half of 900
  // less 400 is 350.
  EXPECT_EQ(app_.setups.at(2).window.position, std::make_pair(2120.0, 350.0));
}

}  // namespace
}  // namespace velmar
