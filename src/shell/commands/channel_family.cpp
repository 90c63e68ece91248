// The channel-data fetch command.
#include "shell/commands/channel_family.hpp"

#include "shell/bridge/scheme.hpp"

namespace velmar {

// Answers `fetch` by reading a data id from the request header, taking the body parked under it
// and replying with it; a missing or unreadable id, or one with no data, gets an error reply.
CommandFamily channel_family(ChannelDataQueue& queue) {
  auto handle = [&queue](Invoke& invoke) {
    if (invoke.command_name != "fetch") return false;
    const auto* header = find_header(invoke.request.headers, "Deskhost-Channel-Id");
    const auto id = header ? parse_u32(*header) : std::nullopt;
    if (!id) {
      invoke.respond(error_reply("missing channel id header"));
      return true;
    }
    auto body = queue.take(*id);
    if (!body) {
      invoke.respond(error_reply("data not found"));
      return true;
    }
    // The body is a variant, so the visit moves whichever alternative it holds into respond.
    std::visit([&](auto&& value) { invoke.respond(std::move(value)); }, std::move(*body));
    return true;
  };
  return {std::string(kChannelFamilyName), std::move(handle), std::nullopt};
}

}  // namespace velmar
