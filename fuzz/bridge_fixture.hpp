// A page bridge as the shell builds it (the program's permission model and the
// built-in families) and one page whose evaluated scripts are only counted,
// for driving both transports with fuzzed input.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "context/permissions.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/commands/builtin_families.hpp"

namespace velmar::fuzz {

// Seeds carry this key so that well-formed invokes get past the key check.
inline constexpr const char* kInvokeKey = "0123456789abcdefghij";
inline constexpr const char* kHostedAddress = "https://app.velmar.kr/";

struct BridgeFixture {
  BridgeFixture()
      : bridge({std::make_shared<const CommandAuthority>(build_permission_catalog(), build_grant()),
                kHostedAddress,
                kInvokeKey,
                "linux",
                false,
                {}}),
        page(
            std::make_shared<WebViewHandle>("main", "main", [this](std::string) { ++evaluated; })) {
    register_builtin_families(bridge, {catalog, events, tasks, "linux"});
  }

  PermissionCatalog catalog = build_permission_catalog();
  EventHub events;
  TaskRuntime tasks{1};
  PageBridge bridge;
  std::size_t evaluated = 0;
  std::shared_ptr<WebViewHandle> page;
};

// One fixture per process: the bridge keeps no state between invokes but the
// channel-data queue, which a target may fill itself.
inline BridgeFixture& bridge_fixture() {
  static auto* fixture = new BridgeFixture();
  return *fixture;
}

}  // namespace velmar::fuzz
