// The event commands through the bridge, with a grant that allows them.
#include "shell/commands/event_family.hpp"

#include <gtest/gtest.h>

#include <future>

#include "shell/commands/command_args.hpp"
#include "unit/shell/bridge/bridge_fixture.hpp"

namespace velmar {
namespace {

using nlohmann::json;

// Sends each command the whole way, from a scheme request of the page to the HTTP response, and
// reads the delivery scripts from the recording page.
class EventFamilyTest : public ::testing::Test {
 protected:
  // The grant also names "frobnicate", a command that does not exist, so that its error comes from
  // the command lookup and not from a missing permission.
  EventFamilyTest()
      : fixture(testing::authority_allowing({"plugin:event|listen", "plugin:event|unlisten",
                                             "plugin:event|emit", "plugin:event|emit_to",
                                             "plugin:event|frobnicate"})) {
    fixture.events.add_webview(fixture.page.handle);
  }

  // The page's result: {"ok": body} or {"error": body}. The commands run as
  // background tasks, so the reply comes from another thread.
  json call(const std::string& command, json args) {
    std::promise<platform::HttpResponse> replied;
    // %3A and %7C are the encoded ":" and "|", so "listen" is requested as "plugin:event|listen".
    fixture.bridge.handle_scheme_request(
        fixture.page.handle,
        testing::invoke_post("plugin%3Aevent%7C" + command, "https://app.velmar.kr", args.dump()),
        [&replied](platform::HttpResponse response) { replied.set_value(std::move(response)); });
    auto future = replied.get_future();
    // A reply that never comes ends as a JSON string, which equals none of the expected objects,
    // instead of blocking the run for good.
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "no reply";
    const auto reply = future.get();
    const auto* kind = testing::header(reply, "Deskhost-Response");
    // The header alone decides between the two keys, and a reply without it counts as an error.
    // The body must be JSON in both cases, because parse throws otherwise.
    return {{kind && *kind == "ok" ? "ok" : "error", json::parse(reply.body)}};
  }

  testing::BridgeFixture fixture;
};

TEST_F(EventFamilyTest, ListenEmitUnlisten) {
  const json target = {{"kind", "Any"}};
  const auto first = call("listen", {{"event", "e"}, {"target", target}, {"handler", 5}});
  const auto second = call("listen", {{"event", "e"}, {"target", target}, {"handler", 6}});
  ASSERT_TRUE(first.contains("ok")) << first;
  EXPECT_EQ(second["ok"], first["ok"].get<int>() + 1);
  // The braces around 1 and 2 become the JSON array [1,2], as the script below shows; a success
  // without a value has the body null.
  EXPECT_EQ(call("emit", {{"event", "e"}, {"payload", {1, 2}}}), json({{"ok", nullptr}}));
  EXPECT_EQ(call("unlisten", {{"event", "e"}, {"eventId", first["ok"]}}), json({{"ok", nullptr}}));
  // The empty name passes the rule; emit_to with no payload delivers null.
  EXPECT_EQ(call("emit_to", {{"event", ""}, {"target", {{"kind", "App"}}}}),
            json({{"ok", nullptr}}));

  const auto scripts = fixture.page.taken();
  ASSERT_EQ(scripts.size(), 3u);  // two listens, one delivery (nobody listens to "")
  // Both ids are in the delivery because the emit ran before the first listener was removed.
  // Unlistening added no script of its own to the three.
  EXPECT_NE(
      scripts[2].find("payload: [1,2] }, [" + first["ok"].dump() + "," + second["ok"].dump() + "]"),
      std::string::npos)
      << scripts[2];
}

TEST_F(EventFamilyTest, ArgumentErrors) {
  const json target = {{"kind", "Any"}};
  // Each case spoils one argument or the command name and keeps whatever else it passes valid, so
  // the message can only concern that one. Messages are compared whole, since the page receives
  // them as they stand.
  const struct {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"listen",
       {{"event", "has blank"}, {"target", target}, {"handler", 1}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"emit",
       {{"event", "a.b"}},
       "invalid args `event` for command `emit`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"listen",
       {{"event", "e"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"emit_to",
       {{"event", "e"}, {"target", {{"kind", "Nobody"}}}},
       "invalid args `target` for command `emit_to`: unknown variant `Nobody`, expected one of "
       "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {"listen",
       {{"event", "e"}, {"target", target}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: -1, expected an unsigned "
       "32-bit integer"},
      {"unlisten",
       {{"event", "e"}},
       "invalid args `eventId` for command `unlisten`: missing required key eventId"},
      {"frobnicate", json::object(), "Command frobnicate not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(call(c.command, c.args), json({{"error", c.error}}));
  }
  // Refused arguments leave no trace in the page: neither a listener script nor a delivery was
  // evaluated before the error.
  EXPECT_TRUE(fixture.page.taken().empty());
}

}  // namespace
}  // namespace velmar
