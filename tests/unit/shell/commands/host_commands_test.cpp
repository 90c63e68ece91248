// The window, webview, app, path and resources commands through the bridge,
// with a grant that allows them, against a recording platform.
#include <gtest/gtest.h>

#include "shell/commands/builtin_families.hpp"
#include "shell/commands/command_table.hpp"
#include "shell/window/window_manager.hpp"
#include "unit/shell/bridge/bridge_fixture.hpp"
#include "unit/shell/window/fake_platform.hpp"

namespace velmar {
namespace {

using nlohmann::json;
using Action = platform::WindowControl::Action;

// Turns the catalogued commands of six families into addresses such as "plugin:window|title" and
// allows them all. With access granted, the answers in these tests come from the commands
// themselves and not from the access check.
std::shared_ptr<const CommandAuthority> family_grant() {
  const PermissionCatalog catalog = build_permission_catalog();
  std::vector<std::string> addresses;
  for (const char* family : {"window", "webview", "app", "path", "resources", "image"}) {
    for (const auto& command : catalogue_commands(catalog, family)) {
      addresses.push_back(std::string("plugin:") + family + "|" + command);
    }
  }
  // It has to be granted as well. Otherwise the access check would refuse it first, and the "not
  // found" answer in ArgumentErrorsAndUnsupportedCommands could not be reached.
  addresses.push_back("plugin:window|frobnicate");  // known to no family
  return testing::authority_allowing(addresses);
}

// Runs commands the way a page does: call() posts a request to the bridge, the registered families
// act on the windows of a fake application, and the test compares the JSON answer or looks at what
// the fake recorded.
class HostCommandsTest : public ::testing::Test {
 protected:
  HostCommandsTest()
      : context(build_app_context()),
        bridge({family_grant(), testing::kHosted, testing::kKey, "linux"}),
        windows(app, context, bridge, tasks) {
    // Only these two folders exist. The picture folder is left out on purpose of no other line:
    // the case that expects "no picture folder on this system" depends on it.
    app.folders = {{platform::UserFolder::Data, "/home/u/.local/share"},
                   {platform::UserFolder::Home, "/home/u"}};
    // Done in the constructor body, when all members exist. The lambda asks `windows` for its
    // labels each time it is called, so windows closed later drop out of the answer.
    register_builtin_families(bridge,
                              {catalog, events, tasks, "linux",
                               HostServices{app, context, [this] { return windows.labels(); }}});
    EXPECT_TRUE(windows.open(context.config.app.windows.at(0)).ok());
    // Runs the work that opening left for the main thread, so a test starts with the window in
    // place.
    app.drain();
  }

  platform::WindowControl& control() { return app.windows.at(0)->controls; }
  // Looks the window up afresh on each use. The fake is freed together with its window, so a
  // reference kept across a close would dangle.
  testing::FakeControl& fake() { return app.windows.at(0)->controls; }

  // The page's result: {"ok": value} or {"error": text}. Commands that touch
  // windows reply from the main thread, which drain() stands for.
  json call(const std::string& address, json args = json::object()) {
    std::optional<platform::HttpResponse> reply;
    std::string encoded = address;
    // Encodes the two separators for the URL: "plugin:window|title" becomes
    // "plugin%3Awindow%7Ctitle". The address must contain both, since std::string::replace throws
    // std::out_of_range when find returns npos.
    encoded.replace(encoded.find(':'), 1, "%3A");
    encoded.replace(encoded.find('|'), 1, "%7C");
    bridge.handle_scheme_request(
        page.handle, testing::invoke_post(encoded, "https://app.velmar.kr", args.dump()),
        [&reply](platform::HttpResponse response) { reply = std::move(response); });
    // Must come between the request and the look at `reply`, or the commands that answer from the
    // main thread would seem to give no answer.
    app.drain();
    // A plain JSON string equals neither an {"ok": ...} nor an {"error": ...} object, so a missing
    // reply fails the comparison and shows up by name in the output.
    if (!reply) return "no reply";
    const auto* kind = testing::header(*reply, "Deskhost-Response");
    // Whatever is not marked "ok" counts as an error. The body must be JSON in both cases; a
    // plain-text failure of the scheme makes json::parse throw, which fails the test.
    return {{kind && *kind == "ok" ? "ok" : "error", json::parse(reply->body)}};
  }
  // Builds the expected answer in the shape call() returns. ok(nullptr) is a command that
  // succeeded without a value.
  json ok(json value) { return {{"ok", std::move(value)}}; }

  // Members are built in this order and destroyed in reverse. `windows` takes the application,
  // context, bridge and task runtime, so it has to stay below all four.
  testing::FakeApp app;
  AppContext context;
  PermissionCatalog catalog = build_permission_catalog();
  EventHub events;
  TaskRuntime tasks{1};
  PageBridge bridge;
  WindowManager windows;
  testing::RecordingPage page;  // in the window labelled main
};

TEST_F(HostCommandsTest, WindowQueriesAnswerWhatThePlatformReports) {
  // The inner and outer rectangles share no number, so an answer taken from the wrong one would be
  // noticed. The scale factor is 2, yet 1280 by 820 is expected back unchanged: the sizes and
  // positions are not converted by the scale.
  fake().geometry_value = {{160, 110, 1280, 820}, {155, 85, 1290, 850}, 2};
  EXPECT_EQ(call("plugin:window|title"), ok("velmar"));
  EXPECT_EQ(call("plugin:window|inner_size"), ok({{"width", 1280}, {"height", 820}}));
  EXPECT_EQ(call("plugin:window|outer_size"), ok({{"width", 1290}, {"height", 850}}));
  EXPECT_EQ(call("plugin:window|inner_position"), ok({{"x", 160}, {"y", 110}}));
  EXPECT_EQ(call("plugin:window|outer_position"), ok({{"x", 155}, {"y", 85}}));
  EXPECT_EQ(call("plugin:window|scale_factor"), ok(2.0));
  EXPECT_EQ(call("plugin:window|is_visible"), ok(true));
  EXPECT_EQ(call("plugin:window|is_fullscreen"), ok(false));
  EXPECT_EQ(call("plugin:window|theme"), ok("light"));
  // The setting is changed on the application while the window is open, so the theme must be read
  // at each query and not kept from the start.
  app.dark = true;
  EXPECT_EQ(call("plugin:window|theme"), ok("dark"));
  // The braces make a JSON array with one label.
  EXPECT_EQ(call("plugin:window|get_all_windows"), ok({"main"}));
}

TEST_F(HostCommandsTest, WindowRequestsReachThePlatform) {
  EXPECT_EQ(call("plugin:window|set_title", {{"title", "제목"}}), ok(nullptr));
  EXPECT_EQ(fake().title_text, "제목");
  EXPECT_EQ(call("plugin:window|maximize"), ok(nullptr));
  EXPECT_EQ(call("plugin:window|is_maximized"), ok(true));
  // The window is maximized at this point, so the toggle has to undo it. That is the Unmaximize in
  // the list of actions below.
  call("plugin:window|toggle_maximize");
  EXPECT_EQ(call("plugin:window|is_maximized"), ok(false));
  call("plugin:window|set_fullscreen", {{"fullscreen", true}});
  call("plugin:window|minimize");
  EXPECT_EQ(call("plugin:window|is_minimized"), ok(true));
  call("plugin:window|set_size", {{"size", {{"width", 1000}, {"height", 700}}}});
  // set_size is read back as the inner size, and set_position below as the outer position. A
  // position may be negative, as on a screen to the left of the main one; a size may not.
  EXPECT_EQ(call("plugin:window|inner_size"), ok({{"width", 1000}, {"height", 700}}));
  call("plugin:window|set_position", {{"position", {{"x", -20}, {"y", 30}}}});
  EXPECT_EQ(call("plugin:window|outer_position"), ok({{"x", -20}, {"y", 30}}));
  call("plugin:window|set_min_size", {{"size", {{"width", 300}, {"height", 200}}}});
  ASSERT_TRUE(fake().min_size);
  EXPECT_EQ(fake().min_size->width, 300u);
  // A null size lifts the limit set just before.
  call("plugin:window|set_min_size", {{"size", nullptr}});
  EXPECT_FALSE(fake().min_size);
  // Leaving the argument out means "no limit" too. This differs from set_size, where a missing
  // size is an error.
  call("plugin:window|set_max_size");
  EXPECT_FALSE(fake().max_size);
  call("plugin:window|start_dragging");
  call("plugin:window|center");
  // Compares the complete list, order included. The size, position and title changes do not appear
  // as actions, and neither do the queries made in between.
  EXPECT_EQ(fake().actions,
            (std::vector<Action>{Action::Maximize, Action::Unmaximize, Action::EnterFullScreen,
                                 Action::Minimize, Action::StartDragging, Action::Center}));
  EXPECT_EQ(call("plugin:webview|set_webview_zoom", {{"value", 1.2}}), ok(nullptr));
  EXPECT_DOUBLE_EQ(fake().zoom, 1.2);
  EXPECT_EQ(call("plugin:webview|print"), ok(nullptr));
  EXPECT_EQ(fake().prints, 1);
}

TEST_F(HostCommandsTest, DoubleClickMaximizesOnlyWhereTheUserCould) {
  // Both flags are needed: if either is false, the window must stay as it is.
  const struct {
    bool resizable, maximizable, toggles;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.resizable) + std::to_string(c.maximizable));
    fake().status_value.resizable = c.resizable;
    fake().status_value.maximizable = c.maximizable;
    // The first row leaves the window maximized. Without this reset the next row would start from
    // that state and its result would say nothing about the flags.
    fake().status_value.maximized = false;
    // The command succeeds with null even where it changes nothing, so only the window's state
    // tells the rows apart.
    EXPECT_EQ(call("plugin:window|internal_toggle_maximize"), ok(nullptr));
    EXPECT_EQ(fake().status_value.maximized, c.toggles);
  }
}

TEST_F(HostCommandsTest, CloseAsksTheShellAndTheGoneWindowAnswersNothingMore) {
  EXPECT_EQ(call("plugin:window|close"), ok(nullptr));
  // Nobody prevents the close: the window is gone (and its fake freed with it).
  EXPECT_EQ(call("plugin:window|get_all_windows"), ok(json::array()));
  // The page handle still exists in this fixture after its window is closed, so requests can still
  // be sent. A command that needs the window gets an error and not silence, while get_all_windows
  // above still succeeds with an empty list.
  EXPECT_EQ(call("plugin:window|title"), json({{"error", "the calling window is gone"}}));
}

TEST_F(HostCommandsTest, AppIdentityAndIconResource) {
  EXPECT_EQ(call("plugin:app|version"), ok("0.1.0"));
  EXPECT_EQ(call("plugin:app|name"), ok("velmar"));
  EXPECT_EQ(call("plugin:app|deskhost_version"), ok("0.1.0"));
  // The same identifier names the application's folders, as the appData path in PathCommands
  // shows.
  EXPECT_EQ(call("plugin:app|identifier"), ok("kr.velmar.desktop"));
  EXPECT_EQ(call("plugin:app|supports_multiple_windows"), ok(true));
  const json icon = call("plugin:app|default_window_icon");
  // The id itself is not fixed, only that it is an unsigned number. The whole answer is printed on
  // failure, since it may be an error.
  ASSERT_TRUE(icon["ok"].is_number_unsigned()) << icon;
  const json other = call("plugin:app|default_window_icon");
  EXPECT_NE(other, icon);  // each call hands out a resource of its own
  // Closing releases the id, so the same call made a second time no longer finds it. The resource
  // held in `other` is not touched.
  EXPECT_EQ(call("plugin:resources|close", {{"rid", icon["ok"]}}), ok(nullptr));
  EXPECT_EQ(call("plugin:resources|close", {{"rid", icon["ok"]}}),
            json({{"error", "resource id " + icon["ok"].dump() + " not found"}}));

  EXPECT_EQ(call("plugin:app|app_hide"), ok(nullptr));
  // Hiding the application minimizes its window. It is the only action recorded so far, so the
  // calls above left the window alone.
  EXPECT_EQ(fake().actions, std::vector<Action>{Action::Minimize});
  EXPECT_EQ(call("plugin:app|app_show"), ok(nullptr));
  EXPECT_EQ(app.windows.at(0)->presents, 1);
}

TEST_F(HostCommandsTest, PathCommands) {
  // Checks that the arguments and results pass through the bridge; the arithmetic has its own
  // tests. "logs/../db.sqlite" is resolved inside the folder, where "logs/.." cancels out. A null
  // path counts as none. The `resolve` row starts with the absolute "/x", so the working directory
  // has no part in its result.
  const struct {
    const char* command;
    json args;
    json result;
  } cases[] = {
      {"resolve_directory", {{"directory", "appData"}}, "/home/u/.local/share/kr.velmar.desktop"},
      {"resolve_directory",
       {{"directory", "appLocalData"}, {"path", "logs/../db.sqlite"}},
       "/home/u/.local/share/kr.velmar.desktop/db.sqlite"},
      {"resolve_directory", {{"directory", "home"}, {"path", nullptr}}, "/home/u"},
      {"join", {{"paths", {"a", "b/../c"}}}, "a/c"},
      {"resolve", {{"paths", {"/x", "y/"}}}, "/x/y"},
      {"normalize", {{"path", "/a/./b/.."}}, "/a"},
      {"dirname", {{"path", "/a/b"}}, "/a"},
      {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
      {"extname", {{"path", "b.tar.gz"}}, ".gz"},
      {"is_absolute", {{"path", "a/b"}}, false},
  };
  for (const auto& c : cases) {
    // Traces the arguments, because several rows share the command resolve_directory.
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(call(std::string("plugin:path|") + c.command, c.args), ok(c.result));
  }
}

TEST_F(HostCommandsTest, ArgumentErrorsAndUnsupportedCommands) {
  // Bad arguments name the argument, the command and what was expected. The limits are those of 32
  // bits: 3000000000 is above 2147483647, the largest signed value, and a width of -1 is below
  // zero. The string "1" is not turned into a number. "downloads" is no folder name at all, while
  // "picture" is one that this system lacks. set_icon is known but not supported here; frobnicate
  // belongs to no family.
  const struct {
    const char* address;
    json args;
    const char* error;
  } cases[] = {
      {"plugin:window|set_title",
       {{"title", 5}},
       "invalid args `title` for command `set_title`: invalid type: number, expected a string"},
      {"plugin:window|set_size", json::object(),
       "invalid args `size` for command `set_size`: missing required key size"},
      {"plugin:window|set_size",
       {{"size", {{"width", -1}, {"height", 2}}}},
       "invalid args `size` for command `set_size`: `width`: invalid value: -1, expected an "
       "unsigned 32-bit integer"},
      {"plugin:window|set_min_size",
       {{"size", {{"width", 1}}}},
       "invalid args `size` for command `set_min_size`: missing field `height`"},
      {"plugin:window|set_position",
       {{"position", {{"x", 1}, {"y", 3000000000}}}},
       "invalid args `position` for command `set_position`: `y`: invalid value: 3000000000, "
       "expected a signed 32-bit integer"},
      {"plugin:window|set_fullscreen",
       {{"fullscreen", "yes"}},
       "invalid args `fullscreen` for command `set_fullscreen`: invalid type: string, expected "
       "a boolean"},
      {"plugin:webview|set_webview_zoom",
       {{"value", 0}},
       "invalid args `value` for command `set_webview_zoom`: invalid value: 0, expected a number "
       "greater than 0"},
      {"plugin:path|join",
       {{"paths", {"a", 1}}},
       "invalid args `paths` for command `join`: invalid type: number, expected a string"},
      {"plugin:path|resolve_directory",
       {{"directory", "downloads"}},
       "invalid args `directory` for command `resolve_directory`: unknown variant `downloads`, "
       "expected one of `appCache`, `appConfig`, `appData`, `appLocalData`, `appLog`, `audio`, "
       "`cache`, `config`, `data`, `desktop`, `document`, `download`, `executable`, `font`, "
       "`home`, `localData`, `picture`, `public`, `runtime`, `temp`, `template`, `video`"},
      {"plugin:path|resolve_directory",
       {{"directory", "picture"}},
       "no picture folder on this system"},
      {"plugin:resources|close",
       {{"rid", "1"}},
       "invalid args `rid` for command `close`: invalid value: \"1\", expected an unsigned "
       "32-bit integer"},
      {"plugin:window|set_icon", json::object(),
       "Command set_icon is not supported on this platform"},
      {"plugin:webview|create_webview", json::object(),
       "Command create_webview is not supported on this platform"},
      {"plugin:image|new", json::object(), "Command new is not supported on this platform"},
      {"plugin:window|frobnicate", json::object(), "Command frobnicate not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(call(c.address, c.args), json({{"error", c.error}}));
  }
  // The title is still the one the window opened with and no action was recorded, so the refused
  // calls had no effect on either.
  EXPECT_EQ(fake().title_text, "velmar");
  EXPECT_TRUE(fake().actions.empty());
}

}  // namespace
}  // namespace velmar
