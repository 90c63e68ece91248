// Command authorization: the one decision every invoke passes before any
// command runs, and the hand-over to a command family or the application.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.hpp"
#include "context/permissions.hpp"
#include "shell/bridge/invoke.hpp"
#include "shell/commands/family_registry.hpp"

namespace velmar {

class WebViewHandle;

// The address of the one command that needs no grant.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__DESKHOST_CHANNEL__|fetch";

struct CommandAddress {
  bool is_family = false;
  std::string family;   // family commands only
  std::string command;  // the command name, or the whole address of an application command
};
CommandAddress parse_command_address(std::string_view address);

// Local when the page is served by the local content scheme, sits at the
// content address's scheme, host and port, or uses a scheme in `app_schemes`.
RequestOrigin classify_origin(const Url& page, const Url& content_address,
                              const std::vector<std::string>& app_schemes);

class InvokeAuthorizer {
 public:
  struct Settings {
    std::shared_ptr<const CommandAuthority> authority;
    std::string content_address;  // used when it parses as a URL
    std::string invoke_key;
    std::vector<std::string> app_schemes;  // content schemes the application registered
  };
  InvokeAuthorizer(Settings settings, const FamilyRegistry& families, AppCommandHandler app);

  // Decides one invoke and hands it on. On an invoke key mismatch `respond`
  // is dropped without a call: the page is told nothing.
  void authorize_and_dispatch(InvokeRequest request, const std::shared_ptr<WebViewHandle>& view,
                              InvokeResponder respond);
  // The two halves: the decision, which answers a refusal itself (cheap, any
  // thread), and the command it lets through (may take long).
  std::optional<Invoke> authorize(InvokeRequest request, const std::shared_ptr<WebViewHandle>& view,
                                  InvokeResponder respond) const;
  void dispatch(Invoke invoke) const;
  // The first step alone: true when `key` is the per-run invoke key. A
  // mismatch writes the diagnostic line.
  bool check_invoke_key(std::string_view key) const;

 private:
  std::shared_ptr<const CommandAuthority> authority_;
  Url content_address_;
  std::string invoke_key_;
  std::vector<std::string> app_schemes_;
  const FamilyRegistry& families_;
  AppCommandHandler app_;
};

}  // namespace velmar
