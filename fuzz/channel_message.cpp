// A text posted to the `ipc` message channel, through the message parser and
// the bridge's whole answer.
#include <string>

#include "bridge_fixture.hpp"
#include "fuzz_input.hpp"
#include "shell/bridge/message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  const std::string text(fuzz::as_text(data, size));
  const auto parsed = parse_channel_message(text, *Url::parse(fuzz::kHostedAddress));

  auto& fixture = fuzz::bridge_fixture();
  const std::size_t before = fixture.evaluated;
  fixture.bridge.handle_message(fixture.page, fuzz::kHostedAddress, text);
  if (!parsed) {
    fuzz::require(fixture.evaluated == before + 1,
                  "an unparsable message gets exactly one console.error");
  }
  return 0;
}
