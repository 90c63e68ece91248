// Event names, event targets and the selection tables.
#include "shell/events/event_target.hpp"

#include <gtest/gtest.h>

#include "shell/events/selection.hpp"

namespace velmar {
namespace {

using nlohmann::json;
using Kind = EventTarget::Kind;

// Feeds read_event_name strings and non-strings. The empty string passes, and so do `-`, `/`, `:`,
// `_`, letters and digits, also beyond ASCII. One blank, quote, backslash or dot is enough to
// refuse the whole name.
TEST(EventNameTest, Rule) {
  const struct {
    json name;
    bool ok;
  } cases[] = {
      {"", true},
      {"deskhost://resize", true},
      {"a-b/c:d_e", true},
      {"이벤트٣", true},  // Unicode letters and digits
      {"has blank", false},
      {"quote'", false},
      {"back\\slash", false},
      {"dot.", false},
      {5, false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.dump());
    auto name = read_event_name(c.name);
    EXPECT_EQ(name.ok(), c.ok);
    // There are two kinds of failure. A string with a forbidden character gives kEventNameRule,
    // while a value that is no string gives a type message, so the rows with 5 and null only have
    // ok() checked in this loop.
    if (!c.ok && c.name.is_string()) {
      EXPECT_EQ(name.error(), kEventNameRule);
    }
  }
  EXPECT_EQ(read_event_name(5).error(), "invalid type: number, expected a string");
}

// Each row sets either target or error, and the loop picks its checks by which one is there. App
// drops a label it is given, while Window must have one, though it may be empty. Kinds match by
// exact case, so `window` is an unknown variant.
TEST(EventTargetTest, Reading) {
  const struct {
    const char* json;
    std::optional<EventTarget> target;
    const char* error;
  } cases[] = {
      {R"({"kind":"Any"})", EventTarget{Kind::Any, ""}, nullptr},
      {R"({"kind":"App","label":"ignored"})", EventTarget{Kind::App, ""}, nullptr},
      {R"({"kind":"AnyLabel","label":"main"})", EventTarget{Kind::AnyLabel, "main"}, nullptr},
      {R"({"kind":"Window","label":""})", EventTarget{Kind::Window, ""}, nullptr},
      {R"({"kind":"Webview","label":"w"})", EventTarget{Kind::Webview, "w"}, nullptr},
      {R"({"kind":"WebviewWindow","label":"w"})", EventTarget{Kind::WebviewWindow, "w"}, nullptr},
      {R"({"kind":"Window"})", std::nullopt, "missing field `label`"},
      {R"({"kind":"Window","label":3})", std::nullopt,
       "invalid type: number, expected a label string"},
      {R"({"label":"main"})", std::nullopt, "missing field `kind`"},
      {R"({"kind":"window","label":"main"})", std::nullopt,
       "unknown variant `window`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
       "`Webview`, `WebviewWindow`"},
      {R"("Any")", std::nullopt, "invalid type: string, expected an event target object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto target = read_event_target(json::parse(c.json));
    if (c.target) {
      // ASSERT rather than EXPECT, because the next line dereferences the result and must not run
      // when reading failed.
      ASSERT_TRUE(target.ok()) << target.error();
      EXPECT_EQ(*target, *c.target);
    } else {
      ASSERT_FALSE(target.ok());
      EXPECT_EQ(target.error(), c.error);
    }
  }
}

TEST(EventTargetTest, WrittenKindFirst) {
  // The comparison is on the written text, not on parsed JSON, so the order of the keys counts.
  // The quote inside the label must come out as \" to keep the object valid.
  EXPECT_EQ(event_target_json({Kind::WebviewWindow, "ma\"in"}),
            R"({"kind":"WebviewWindow","label":"ma\"in"})");
  EXPECT_EQ(event_target_json({Kind::App, "dropped"}), R"({"kind":"App"})");
}

// Each row: how an event is emitted, and which of the listener targets below get it.
TEST(EventSelectionTest, Tables) {
  // The order here fixes the meaning of the mark strings below: mark n belongs to listener n, so
  // adding or moving a listener means editing every row.
  const EventTarget listeners[] = {
      {Kind::Any, ""},         {Kind::AnyLabel, "main"},  {Kind::App, ""},
      {Kind::Window, "main"},  {Kind::Webview, "main"},   {Kind::WebviewWindow, "main"},
      {Kind::Window, "other"}, {Kind::AnyLabel, "other"},
  };
  // Taking "to AnyLabel main", whose marks are "xx.xxx..": it reaches Any, AnyLabel main and the
  // three window and webview kinds labelled main, but not App or the two labelled other. A window
  // event for main is narrower, "x..x.x..": it reaches Any, Window and WebviewWindow, and passes
  // over AnyLabel main.
  const struct {
    const char* name;
    EventSelection selection;
    const char* selected;  // one mark per listener above
  } rows[] = {
      {"all", EventSelection::all(), "xxxxxxxx"},
      {"to Any", EventSelection::to({Kind::Any, ""}), "xxxxxxxx"},
      {"to AnyLabel main", EventSelection::to({Kind::AnyLabel, "main"}), "xx.xxx.."},
      {"to App", EventSelection::to({Kind::App, ""}), "x.x....."},
      {"to Window main", EventSelection::to({Kind::Window, "main"}), "xx.x...."},
      {"to Webview main", EventSelection::to({Kind::Webview, "main"}), "xx..x..."},
      {"to WebviewWindow main", EventSelection::to({Kind::WebviewWindow, "main"}), "xx...x.."},
      {"window event main", EventSelection::window_event("main"), "x..x.x.."},
      {"webview event main", EventSelection::webview_event("main"), "x...xx.."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string selected;
    // Building one string per row lets a failure print all eight marks at once, and the position
    // of the differing mark tells which listener is wrong.
    for (const auto& listener : listeners) selected += row.selection.selects(listener) ? 'x' : '.';
    EXPECT_EQ(selected, row.selected);
  }
}

}  // namespace
}  // namespace velmar
