// The command address of an invoke (taken apart before the grant is asked)
// and the page address it is classified by.
//
// Input: "COMMAND ADDRESS\nPAGE ADDRESS".
#include "base/url.hpp"
#include "fuzz_input.hpp"
#include "shell/bridge/authorize.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  auto [address, page] = fuzz::split_line(fuzz::as_text(data, size));

  const CommandAddress parsed = parse_command_address(address);
  fuzz::require(parsed.is_family == address.starts_with("plugin:"),
                "family commands are exactly those beginning with plugin:");
  if (parsed.is_family) {
    // The prefix "plugin:" is 7 characters long, and the check above has just shown it is there,
    // so substr cannot throw. "plugin:window|set_title" leaves "window|set_title".
    const std::string_view after = address.substr(7);
    fuzz::require(parsed.family.find('|') == std::string::npos &&
                      parsed.command.find('|') == std::string::npos,
                  "family and command names hold no '|'");
    fuzz::require(after.starts_with(parsed.family), "the family name comes first");
    // The empty test must come first: for "plugin:window" the rest is 6 characters, and substr(7)
    // would throw. A prefix match is enough, so text after a second '|' is tolerated.
    fuzz::require(parsed.command.empty() ||
                      after.substr(parsed.family.size() + 1).starts_with(parsed.command),
                  "the command name follows the first '|'");
  } else {
    fuzz::require(parsed.command == address, "an application command is the whole address");
  }

  static const Url content = *Url::parse("https://app.velmar.kr/");
  // The classification itself is not checked, so this only exercises the call; a page address that
  // does not parse is skipped.
  if (auto page_url = Url::parse(page)) (void)classify_origin(*page_url, content, {"app"});
  return 0;
}
