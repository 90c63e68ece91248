/*
 * Builds a new user agent by splicing the given token in at the first match of the compiled-in
 * one.
 */
#include "shell/window/user_agent.hpp"

namespace velmar {

std::string user_agent_for_platform(std::string_view agent, std::string_view platform_token) {
  const std::string compiled = "(" + std::string(kCompiledPlatformToken) + ")";
  const std::size_t at = agent.find(compiled);
  if (at == std::string_view::npos || platform_token.empty()) return std::string(agent);
  std::string out(agent.substr(0, at));
  out += "(";
  out += platform_token;
  out += ")";
  // Skips the whole match, its parentheses included.
  out += agent.substr(at + compiled.size());
  return out;
}

}  // namespace velmar
