// Assembly of the page scripts: order, filled-in values and family scripts.
#include "shell/bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace velmar {
namespace {

// Each search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

PageScriptValues values(std::string window = "main", std::string webview = "main") {
  return {std::move(window), std::move(webview), testing::kKey, "linux", false};
}

// Five core scripts come first, then one for each family that has a script. `app` is registered
// without one and leaves no gap, so three families give seven scripts in total.
TEST(PageScriptsTest, OrderAndPlacement) {
  FamilyRegistry families;
  families.add({"path", {}, std::string("PATH_SCRIPT();")});
  families.add({"app", {}, std::nullopt});
  families.add({"window", {}, std::string("WINDOW_SCRIPT();")});
  const auto scripts = build_page_scripts(values(), families);
  ASSERT_EQ(scripts.size(), 7u);
  // The first four scripts are recognised by a piece of text each contains, which ties the index
  // to the content. Other tests here rely on these positions: 2 for the transport, 3 for the
  // metadata and 4 for the bundle.
  EXPECT_NE(scripts[0].source.find("velmar-message:ipc"), std::string::npos);
  EXPECT_NE(scripts[1].source.find("'isDeskhost'"), std::string::npos);
  EXPECT_NE(scripts[2].source.find("'postMessage'"), std::string::npos);
  EXPECT_NE(scripts[3].source.find("'metadata'"), std::string::npos);
  // The core bundle: pattern, dispatcher, then the core part.
  const auto& bundle = scripts[4].source;
  const auto pattern = bundle.find("'brownfield'");
  const auto dispatcher = bundle.find("'ipc'");
  const auto core = bundle.find("'invoke'");
  ASSERT_NE(pattern, std::string::npos);
  EXPECT_LT(pattern, dispatcher);
  EXPECT_LT(dispatcher, core);
  // Freezing is off in `values()`, so the freeze step must be absent from the bundle.
  EXPECT_EQ(bundle.find("Object.freeze(Object.prototype)"), std::string::npos);
  // Family scripts in registration order, each in its own function scope.
  EXPECT_EQ(scripts[5].source, "(function () {\nPATH_SCRIPT();\n})();\n");
  EXPECT_EQ(scripts[6].source, "(function () {\nWINDOW_SCRIPT();\n})();\n");
  for (const auto& script : scripts) EXPECT_TRUE(script.main_frame_only);
}

TEST(PageScriptsTest, InvokeKeyOnlyInTheTransport) {
  const auto scripts = build_page_scripts(values(), FamilyRegistry{});
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    SCOPED_TRACE(i);
    // Exactly once in script 2 and nowhere else. A second copy in the transport fails this as
    // well.
    EXPECT_EQ(count(scripts[i].source, testing::kKey), i == 2 ? 1u : 0u);
  }
  EXPECT_NE(scripts[2].source.find("const invokeKey = \"0123456789abcdefghij\";"),
            std::string::npos);
  EXPECT_NE(scripts[2].source.find("const osName = \"linux\";"), std::string::npos);
}

TEST(PageScriptsTest, FilledValuesAreJsonStrings) {
  // A label that spells a placeholder must not be filled in a second time.
  const auto scripts =
      build_page_scripts(values("__WEBVIEW_LABEL__", "we\"b\\v'iew\n"), FamilyRegistry{});
  const auto& metadata = scripts[3].source;
  // The window label equals the other label's placeholder. Filling the values one after another
  // would overwrite it with the webview label; it has to come through unchanged.
  EXPECT_NE(metadata.find(R"(currentWindow: { label: "__WEBVIEW_LABEL__" })"), std::string::npos)
      << metadata;
  // The quote, the backslash and the line break are escaped. The single quote stays as it is,
  // since the literal is enclosed in double quotes.
  EXPECT_NE(metadata.find(R"(currentWebview: { label: "we\"b\\v'iew\n" })"), std::string::npos)
      << metadata;
}

TEST(PageScriptsTest, FreezePrototypeFirstEventRegistryLast) {
  auto with = values();
  with.freeze_prototype = true;
  const auto bundle = build_page_scripts(with, FamilyRegistry{})[4].source;
  // The bundle has to open with the text of the freeze part, so nothing else in it runs before the
  // prototype is frozen.
  EXPECT_TRUE(bundle.starts_with("// Only placed when")) << bundle.substr(0, 40);
  EXPECT_LT(bundle.find("Object.freeze(Object.prototype)"), bundle.find("'brownfield'"));
  EXPECT_GT(bundle.find("'__internal_unstable_listeners_function_id__'"), bundle.find("'invoke'"));
}

// Every occurrence is replaced, and the value arrives with its own quotes, so a script must not
// put quotes around a placeholder. One that is not found throws, so renaming it in a script
// without changing the caller fails at once.
TEST(PageScriptsTest, MissingPlaceholderIsABuildMistake) {
  EXPECT_EQ(fill_script("a(__X__, __X__)", {{"__X__", "v"}}), R"(a("v", "v"))");
  EXPECT_THROW(fill_script("a()", {{"__X__", "v"}}), std::logic_error);
}

// Goes through the bridge, so it covers the families that the fixture registers. Nine scripts are
// the five core ones plus four from families; a new family with a script changes the count and may
// shift the indexes below.
TEST(PageScriptsTest, BuiltinFamilyScriptsInRegistrationOrder) {
  testing::BridgeFixture fixture;
  const auto scripts = fixture.bridge.page_scripts("main", "main");
  // path, event, window (drag regions), webview (print); the others have none.
  ASSERT_EQ(scripts.size(), 9u);
  // The separators follow from the "linux" that the fixture passes when registering the families.
  EXPECT_NE(scripts[5].source.find("sep: '/', delimiter: ':'"), std::string::npos);
  EXPECT_NE(scripts[6].source.find("'__DESKHOST_EVENT_PLUGIN_INTERNALS__'"), std::string::npos);
  EXPECT_NE(scripts[7].source.find("const osName = \"linux\";"), std::string::npos);
  EXPECT_NE(scripts[7].source.find("'data-deskhost-drag-region'"), std::string::npos);
  EXPECT_NE(scripts[8].source.find("'plugin:webview|print'"), std::string::npos);
  for (std::size_t i = 5; i < scripts.size(); ++i) {
    EXPECT_TRUE(scripts[i].source.starts_with("(function () {")) << i;
  }
}

}  // namespace
}  // namespace velmar
