// The host's listener registry and the delivery scripts it evaluates.
#include "shell/events/event_hub.hpp"

#include <gtest/gtest.h>

#include "unit/shell/bridge/bridge_fixture.hpp"

namespace velmar {
namespace {

using nlohmann::json;
using Kind = EventTarget::Kind;
using testing::RecordingPage;

// The tail of an emit script: the record and the selected ids.
std::string delivery(const std::string& event, const std::string& payload, const std::string& ids) {
  // Must match the hub's script to the blank, as it is searched for literally. Payload and ids go
  // in as finished JSON text: "e", "null" and "[1]" give ({ event: "e", payload: null }, [1]);
  return "({ event: \"" + event + "\", payload: " + payload + " }, " + ids + ");";
}

// Only looks for the tail somewhere in the script, so the code in front of it may change without
// breaking these tests.
bool delivers(const std::string& script, const std::string& tail) {
  return script.find(tail) != std::string::npos;
}

// Two web views share one hub, so a test can show which of them a script reaches and which it
// leaves alone.
class EventHubTest : public ::testing::Test {
 protected:
  EventHubTest() {
    hub.add_webview(main.handle);
    hub.add_webview(other.handle);
  }
  // The recording page answers at once, so the result is in when listen returns.
  Result<std::uint32_t> try_listen(RecordingPage& page, const std::string& event,
                                   EventTarget target) {
    // Starts as a failure, so a hub that never calls back shows up as "no answer" and not as a
    // success.
    Result<std::uint32_t> result = fail(ErrorKind::Other, "no answer");
    // The handler id 77 is the same for each listener made here and comes back in the listen
    // script.
    hub.listen(page.handle, event, target, 77,
               [&result](Result<std::uint32_t> id) { result = std::move(id); });
    return result;
  }
  std::uint32_t listen(RecordingPage& page, const std::string& event, EventTarget target) {
    auto id = try_listen(page, event, target);
    EXPECT_TRUE(id.ok());
    // Falls back to 0 after the failed expectation, so that an error result is never dereferenced
    // and the test can run on.
    return id.ok() ? *id : 0;
  }

  EventHub hub;
  RecordingPage main{"main", "main"};
  RecordingPage other{"other", "other"};
};

TEST_F(EventHubTest, ListensGetConsecutiveIdsAndEmitCallsThemInOrder) {
  const auto first = listen(main, "e", EventTarget::any());
  const auto second = listen(main, "e", EventTarget::window("main"));
  EXPECT_EQ(second, first + 1);
  const auto scripts = main.taken();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[1].find(R"(("e", )" + std::to_string(second) +
                            R"(, { target: {"kind":"Window","label":"main"}, handlerId: 77 }))"),
            std::string::npos)
      << scripts[1];

  ASSERT_TRUE(hub.emit("e", {{"a", 1}}, EventSelection::all()).ok());
  const auto emitted = main.taken();
  // One script carries both ids; there is not one script per listener.
  ASSERT_EQ(emitted.size(), 1u);
  const std::string ids = "[" + std::to_string(first) + "," + std::to_string(second) + "]";
  EXPECT_TRUE(delivers(emitted[0], delivery("e", R"({"a":1})", ids))) << emitted[0];
  // A web view without a listener of that name gets no script at all.
  EXPECT_TRUE(other.taken().empty());
}

TEST_F(EventHubTest, AListenerIsRecordedOnlyWhenTheWebViewTookItsScript) {
  const auto any = [](const EventTarget&) { return true; };
  // Makes the page refuse scripts from here on, as a web view that has been closed would.
  main.web_view_gone = true;
  const auto refused = try_listen(main, "e", EventTarget::any());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "failed to acquire webview reference");
  EXPECT_FALSE(hub.has_listener("e", any));
  // An emit that finds no listener is a success, so only the missing script shows that the refused
  // one was not recorded.
  ASSERT_TRUE(hub.emit("e", 1, EventSelection::all()).ok());
  EXPECT_TRUE(main.taken().empty());

  main.web_view_gone = false;
  listen(main, "e", EventTarget::any());
  EXPECT_TRUE(hub.has_listener("e", any));
}

TEST_F(EventHubTest, SelectionDecidesTheIdsAndAnEmptyListIsStillSent) {
  // Two listeners with the same label but different kinds of target: the window event picks only
  // the Window one, while an emit to the window "main" reaches both, because AnyLabel matches by
  // label alone.
  const auto any_label = listen(main, "deskhost://resize", {Kind::AnyLabel, "main"});
  const auto window = listen(main, "deskhost://resize", EventTarget::window("main"));
  // Drops the two listen scripts, so that at(0) below is the emit's own; at() throws if there was
  // none.
  main.taken();
  ASSERT_TRUE(hub.emit("deskhost://resize", nullptr, EventSelection::window_event("main")).ok());
  EXPECT_TRUE(delivers(main.taken().at(0),
                       delivery("deskhost://resize", "null", "[" + std::to_string(window) + "]")));
  ASSERT_TRUE(hub.emit("deskhost://resize", 1, EventSelection::to({Kind::Window, "main"})).ok());
  EXPECT_TRUE(delivers(main.taken().at(0), delivery("deskhost://resize", "1",
                                                    "[" + std::to_string(any_label) + "," +
                                                        std::to_string(window) + "]")));
  // Matches neither target, yet the web view has listeners of that name and so still gets the
  // script, with no ids in it.
  ASSERT_TRUE(hub.emit("deskhost://resize", 1, EventSelection::to({Kind::App, ""})).ok());
  EXPECT_TRUE(delivers(main.taken().at(0), delivery("deskhost://resize", "1", "[]")));
}

TEST_F(EventHubTest, UnlistenStopsDeliveriesForThatIdInEveryWebView) {
  const auto kept = listen(main, "e", EventTarget::any());
  const auto dropped = listen(other, "e", EventTarget::any());
  // No web view is named, only the id. That works because the hub's ids differ across web views:
  // the listener in main keeps its own.
  hub.unlisten("e", dropped);
  main.taken();
  other.taken();
  ASSERT_TRUE(hub.emit("e", nullptr, EventSelection::all()).ok());
  EXPECT_TRUE(
      delivers(main.taken().at(0), delivery("e", "null", "[" + std::to_string(kept) + "]")));
  // The name's set in `other` became empty and was removed: no script there.
  EXPECT_TRUE(other.taken().empty());
}

TEST_F(EventHubTest, HostEmitChecksTheNameAndThePayload) {
  // With a listener in place, an empty page at the end means that the emits were refused, not that
  // nobody was listening.
  listen(main, "e", EventTarget::any());
  main.taken();
  auto bad = hub.emit("a b", nullptr, EventSelection::all());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b");
  // The byte 0xff is not valid UTF-8, so the payload cannot be written as JSON. That has to come
  // back as a failed result before any script goes out, not as an exception.
  auto unwritable = hub.emit("e", std::string("\xff"), EventSelection::all());
  EXPECT_FALSE(unwritable.ok());
  EXPECT_TRUE(main.taken().empty());
}

TEST_F(EventHubTest, ListenerQueriesAndForgottenWebViews) {
  // The listener lives in the web view "other" but targets the window "main". Queries go by the
  // target, so "main" is found and "other" is not.
  listen(other, "deskhost://close-requested", EventTarget::window("main"));
  auto watches = [](const std::string& label) {
    return [label](const EventTarget& t) { return t.kind == Kind::Window && t.label == label; };
  };
  EXPECT_TRUE(hub.has_listener("deskhost://close-requested", watches("main")));
  EXPECT_FALSE(hub.has_listener("deskhost://close-requested", watches("other")));
  EXPECT_FALSE(hub.has_listener("deskhost://destroyed", watches("main")));
  // A gone web view's listeners no longer count, and it receives nothing.
  hub.remove_webview("other");
  EXPECT_FALSE(hub.has_listener("deskhost://close-requested", watches("main")));

  std::weak_ptr<WebViewHandle> gone;
  {
    // The page ends with this block and its handle with it, which leaves `gone` expired for the
    // call below.
    RecordingPage page;
    gone = page.handle;
  }
  // Empty until the callback runs, so the comparison with false also proves that a dead web view
  // still gets its answer.
  std::optional<bool> listened;
  hub.listen(gone, "e", EventTarget::any(), 1,
             [&listened](Result<std::uint32_t> id) { listened = id.ok(); });
  EXPECT_EQ(listened, false);
}

}  // namespace
}  // namespace velmar
