// The user agent a web view sends: the compiled-in text, naming the platform
// the shell actually runs on.
#pragma once

#include <string>
#include <string_view>

namespace velmar {

// The platform token of the compiled-in user agent, between its parentheses.
inline constexpr std::string_view kCompiledPlatformToken = "Macintosh; Intel Mac OS X 10_15_7";

// `agent` with its "(Macintosh; Intel Mac OS X 10_15_7)" token replaced by
// `platform_token` in parentheses. Pages choose key bindings from that token,
// so it must name the running platform. An agent without it, or an empty
// token, is returned unchanged.
std::string user_agent_for_platform(std::string_view agent, std::string_view platform_token);

}  // namespace velmar
