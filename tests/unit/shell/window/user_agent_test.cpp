// The user agent's platform token on each platform.
#include "shell/window/user_agent.hpp"

#include <gtest/gtest.h>

#include "context/window_spec.hpp"

namespace velmar {
namespace {

TEST(UserAgentForPlatform, NamesThePlatform) {
  // This text names the Macintosh platform in parentheses; that part is what gets replaced.
  const std::string compiled = kMainWindowUserAgent;
  struct Case {
    const char* name;
    // The token is given without parentheses, and an empty one means that the agent stays as it
    // is.
    std::string agent, token, expected;
  };
  // Only the compiled-in token together with its parentheses is replaced. The same words without
  // them, another platform's token and an empty agent come back unchanged, so an agent set by hand
  // is not rewritten.
  const Case cases[] = {
      {"Linux, x86_64", compiled, "X11; Linux x86_64",
       "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 "
       "Safari/605.1.15"},
      {"Linux, aarch64", compiled, "X11; Linux aarch64",
       "Mozilla/5.0 (X11; Linux aarch64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 "
       "Safari/605.1.15"},
      {"macOS keeps the compiled-in text", compiled, "Macintosh; Intel Mac OS X 10_15_7", compiled},
      {"a platform naming nothing", compiled, "", compiled},
      {"an agent without the token", "Custom/1.0 (Windows NT 10.0)", "X11; Linux x86_64",
       "Custom/1.0 (Windows NT 10.0)"},
      {"the token without its parentheses", "A Macintosh; Intel Mac OS X 10_15_7 B",
       "X11; Linux x86_64", "A Macintosh; Intel Mac OS X 10_15_7 B"},
      {"an empty agent", "", "X11; Linux x86_64", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(user_agent_for_platform(c.agent, c.token), c.expected);
  }
}

}  // namespace
}  // namespace velmar
