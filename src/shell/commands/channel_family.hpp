// The internal `__DESKHOST_CHANNEL__` family: its one command, `fetch`, hands
// a page the channel body parked under a data id.
#pragma once

#include <memory>

#include "shell/bridge/channel.hpp"
#include "shell/commands/family_registry.hpp"

namespace velmar {

inline constexpr std::string_view kChannelFamilyName = "__DESKHOST_CHANNEL__";

// `queue` outlives every invoke that reaches the family.
CommandFamily channel_family(ChannelDataQueue& queue);

}  // namespace velmar
