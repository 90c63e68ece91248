// A bridge over the program's permission model (or a grant built by a test)
// and a page whose evaluated scripts are recorded, for driving both transports
// without a display.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "context/permissions.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/builtin_families.hpp"

namespace velmar::testing {

inline constexpr const char* kKey = "0123456789abcdefghij";
inline constexpr const char* kHosted = "https://app.velmar.kr/";

inline std::shared_ptr<const CommandAuthority> program_authority() {
  return std::make_shared<const CommandAuthority>(build_permission_catalog(), build_grant());
}

// A grant that allows each address from local pages in the windows matching
// `windows`; `app_acl` makes application commands need a grant too.
inline std::shared_ptr<const CommandAuthority> authority_allowing(
    const std::vector<std::string>& addresses, std::vector<std::string> windows = {"*"},
    bool app_acl = false) {
  GrantTable grant = build_grant();
  grant.app_acl = app_acl;
  for (const auto& address : addresses) {
    grant.allowed[address].push_back(CommandGrant{OriginKind::local(), windows, {}, std::nullopt});
  }
  return std::make_shared<const CommandAuthority>(build_permission_catalog(), std::move(grant));
}

struct RecordingPage {
  RecordingPage(std::string window = "main", std::string webview = "main")
      : handle(std::make_shared<WebViewHandle>(
            std::move(window), std::move(webview),
            [this](std::string script, WebViewHandle::Accepted accepted) {
              std::unique_lock lock(mutex);
              const bool taken = !web_view_gone;
              if (taken) scripts.push_back(std::move(script));
              lock.unlock();
              if (accepted) accepted(taken);
            })) {}
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(scripts, {});
  }

  std::mutex mutex;
  std::vector<std::string> scripts;
  // The handle outlives its web view: scripts are no longer taken.
  bool web_view_gone = false;
  std::shared_ptr<WebViewHandle> handle;
};

struct BridgeFixture {
  explicit BridgeFixture(std::shared_ptr<const CommandAuthority> authority = program_authority(),
                         AppCommandHandler app = {})
      : bridge({std::move(authority), kHosted, kKey, "linux", false, std::move(app)}) {
    register_builtin_families(bridge, {catalog, events, tasks, "linux"});
  }

  // Sends a scheme request and returns the reply, if one came.
  std::optional<platform::HttpResponse> send(platform::HttpRequest request) {
    std::optional<platform::HttpResponse> reply;
    bridge.handle_scheme_request(
        page.handle, std::move(request),
        [&reply](platform::HttpResponse response) { reply = std::move(response); });
    return reply;
  }

  PermissionCatalog catalog = build_permission_catalog();
  EventHub events;
  TaskRuntime tasks{1};
  PageBridge bridge;
  RecordingPage page;
};

// A well-formed invoke POST as the page's transport sends it.
inline platform::HttpRequest invoke_post(const std::string& encoded_command,
                                         std::string origin = "https://app.velmar.kr",
                                         std::string body = "{}") {
  return {"POST",
          "ipc://localhost/" + encoded_command,
          {{"Origin", std::move(origin)},
           {"Content-Type", "application/json"},
           {"Deskhost-Callback", "11"},
           {"Deskhost-Error", "22"},
           {"Deskhost-Invoke-Key", kKey}},
          std::move(body)};
}

inline const std::string* header(const platform::HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

}  // namespace velmar::testing
