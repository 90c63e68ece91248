// The assembled application context.
#include "context/app_context.hpp"

#include <gtest/gtest.h>

#include "context/app_config.hpp"

namespace velmar {
namespace {

// Builds the application context once and checks that its parts agree with the functions that
// supply them: the config with the hosted URL and window spec, and the icon with the compiled one.
TEST(AppContextTest, AssemblesTheCompiledInPieces) {
  const AppContext context = build_app_context();
  EXPECT_EQ(base_address(context.config), hosted_app_url());
  // Stops the test before windows[0] is read from an empty list.
  ASSERT_EQ(context.config.app.windows.size(), 1u);
  EXPECT_EQ(context.config.app.windows[0], main_window_spec(std::string(hosted_app_url())));
  EXPECT_EQ(context.package.name, "velmar");
  EXPECT_EQ(context.package.version.to_string(), "0.1.0");
  ASSERT_TRUE(context.icon.has_value());
  EXPECT_EQ(*context.icon, compiled_window_icon());
  EXPECT_TRUE(context.assets.empty());
  EXPECT_TRUE(context.assets.page_hashes("/index.html").empty());
  ASSERT_NE(context.authority, nullptr);
  EXPECT_EQ(context.authority->catalog().size(), 10u);
  EXPECT_FALSE(context.authority->app_acl());
  // The catalogue alone grants nothing: a command it knows is still refused for a local request.
  EXPECT_FALSE(context.authority->resolve_access("plugin:window|set_title", "main", "main",
                                                 RequestOrigin::local()));
}

}  // namespace
}  // namespace velmar
