// Channel ids as pages write them: the "__CHANNEL__:<id>" text (bare, and as
// a JSON argument) and the `Deskhost-Channel-Id` header of the channel-data
// fetch, sent through the bridge.
//
// Input: "CHANNEL TEXT\nJSON ARGUMENT\nHEADER VALUE".
#include <memory>
#include <string>

#include "bridge_fixture.hpp"
#include "fuzz_input.hpp"
#include "shell/bridge/channel.hpp"
#include "shell/bridge/scheme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  auto [channel_text, rest] = fuzz::split_line(fuzz::as_text(data, size));
  auto [argument_text, header_value] = fuzz::split_line(rest);

  if (auto id = parse_channel_id(channel_text)) {
    auto again = parse_channel_id("__CHANNEL__:" + std::to_string(*id));
    fuzz::require(again && *again == *id, "a channel id survives writing and reading");
  }
  (void)channel_id_argument(std::string(channel_text));
  try {
    (void)channel_id_argument(nlohmann::json::parse(argument_text));
  } catch (const nlohmann::json::exception&) {
    // Not JSON: the page's JSON reader would have refused it before the command.
  }

  // A body waits under a fresh id; the fetch takes it when the header names it.
  auto& fixture = fuzz::bridge_fixture();
  const std::uint32_t waiting = fixture.bridge.channel_data().push(JsonText{"[1]"});
  auto replies = std::make_shared<std::vector<platform::HttpResponse>>();
  fixture.bridge.handle_scheme_request(
      fixture.page,
      {"POST",
       "ipc://localhost/plugin%3A__DESKHOST_CHANNEL__%7Cfetch",
       {{"Origin", "https://app.velmar.kr"},
        {"Content-Type", "application/json"},
        {"Deskhost-Callback", "1"},
        {"Deskhost-Error", "2"},
        {"Deskhost-Invoke-Key", fuzz::kInvokeKey},
        {"Deskhost-Channel-Id", std::string(header_value)}},
       ""},
      [replies](platform::HttpResponse response) { replies->push_back(std::move(response)); });
  const bool taken = !fixture.bridge.channel_data().take(waiting);
  if (!replies->empty()) {
    const auto* response = find_header(replies->front().headers, "Deskhost-Response");
    const bool ok = response && *response == "ok";
    fuzz::require(ok == taken, "the fetch succeeds exactly when it takes the waiting body");
  }
  return 0;
}
