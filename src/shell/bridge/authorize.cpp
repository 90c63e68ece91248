// Command authorization and dispatch.
#include "shell/bridge/authorize.hpp"

#include <algorithm>
#include <cstdio>

#include "context/shell_config.hpp"
#include "shell/bridge/page_bridge.hpp"

namespace velmar {

namespace {

// Compares without an early exit so the time taken does not tell how much of
// a guessed key was right.
bool same_key(std::string_view given, std::string_view expected) {
  // Sizes must match before the loop, because it indexes `expected` with positions taken from
  // `given`.
  if (given.size() != expected.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    // XOR leaves a nonzero byte wherever the two characters differ, and OR keeps those bits, so
    // one mismatch anywhere leaves `diff` nonzero to the end.
    diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return diff == 0;
}

}  // namespace

// Splits an address without checking that its parts are non-empty. "plugin:fs|read|x" gives family
// "fs" and command "read", "plugin:fs" gives family "fs" with an empty command, and "greet" is an
// application command kept whole.
CommandAddress parse_command_address(std::string_view address) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!address.starts_with(kPrefix)) return {false, {}, std::string(address)};
  const auto rest = address.substr(kPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, std::string(rest), {}};
  auto command = rest.substr(bar + 1);
  command = command.substr(0, command.find('|'));  // pieces after a second '|' are ignored
  return {true, std::string(rest.substr(0, bar)), std::string(command)};
}

// The tests run in turn and the first match makes the page local; a page that matches none is
// remote and carries its URL into the grant lookup.
RequestOrigin classify_origin(const Url& page, const Url& content_address,
                              const std::vector<std::string>& app_schemes) {
  if (page.scheme == "deskhost" && page.host && *page.host == "localhost") {
    return RequestOrigin::local();
  }
  if (content_address.accepts_as_relative(page)) return RequestOrigin::local();
  if (std::find(app_schemes.begin(), app_schemes.end(), page.scheme) != app_schemes.end()) {
    return RequestOrigin::local();
  }
  return RequestOrigin::remote(page);
}

// `families` is kept by reference, so the registry must outlive this object.
InvokeAuthorizer::InvokeAuthorizer(Settings settings, const FamilyRegistry& families,
                                   AppCommandHandler app)
    : authority_(std::move(settings.authority)),
      content_address_([&] {
        auto url = Url::parse(settings.content_address);
        // The fallback is dereferenced unchecked, so `kLocalContentAddress` must always parse.
        return url ? std::move(*url) : *Url::parse(kLocalContentAddress);
      }()),
      invoke_key_(std::move(settings.invoke_key)),
      app_schemes_(std::move(settings.app_schemes)),
      families_(families),
      app_(std::move(app)) {}

bool InvokeAuthorizer::check_invoke_key(std::string_view key) const {
  if (same_key(key, invoke_key_)) return true;
  std::fputs("invoke key mismatch: the invoke was discarded without a reply\n", stderr);
  return false;
}

void InvokeAuthorizer::authorize_and_dispatch(InvokeRequest request,
                                              const std::shared_ptr<WebViewHandle>& view,
                                              InvokeResponder respond) {
  if (auto invoke = authorize(std::move(request), view, std::move(respond)))
    dispatch(std::move(*invoke));
}

std::optional<Invoke> InvokeAuthorizer::authorize(InvokeRequest request,
                                                  const std::shared_ptr<WebViewHandle>& view,
                                                  InvokeResponder respond) const {
  // The key comes first, so a mismatch ends here with no grant lookup and `respond` uncalled.
  if (!check_invoke_key(request.invoke_key)) return std::nullopt;

  auto origin = classify_origin(request.page_url, content_address_, app_schemes_);
  // The authority is immutable: invokes on several pool threads read it at once.
  auto grants = authority_->resolve_access(request.command, view->window_label(),
                                           view->webview_label(), origin);
  const bool app_acl = authority_->app_acl();

  auto address = parse_command_address(request.command);
  // Only an application command from a local page, with the application ACL off, passes without a
  // grant. "greet" from a remote page needs one, and so does "plugin:fs|read" from a local page.
  const bool grant_required = address.is_family || !origin.is_local() || app_acl;
  // The channel fetch is addressed as a family command and would otherwise need a grant;
  // `Channel::send` relies on the page being able to call it.
  if (grant_required && !grants && request.command != kChannelFetchCommand) {
    respond(error_reply(ErrorKind::Refused, "Command " + request.command + " not allowed by ACL"));
    return std::nullopt;
  }
  // An empty grant list here means that no grant was found and none was needed. The view is held
  // weakly from here on, so a waiting invoke does not keep it alive.
  return Invoke{std::move(request), {},
                grants ? std::move(*grants) : std::vector<CommandGrant>{}, view,
                std::move(respond)};
}

void InvokeAuthorizer::dispatch(Invoke invoke) const {
  auto address = parse_command_address(invoke.request.command);
  if (address.is_family) {
    const auto* family = families_.find(address.family);
    if (!family) {
      invoke.respond(error_reply(ErrorKind::NotFound, "plugin " + address.family + " not found"));
      return;
    }
    invoke.command_name = std::move(address.command);
    // `false` means the family does not know the command, and the reply is then sent here. A
    // family must therefore not have responded before returning `false`, since a responder may be
    // called at most once.
    if (!family->handle(invoke)) {
      invoke.respond(
          error_reply(ErrorKind::NotFound, "Command " + invoke.command_name + " not found"));
    }
    return;
  }
  invoke.command_name = invoke.request.command;
  // An empty handler counts as not found, and the same rule on returning `false` applies to the
  // application.
  if (!app_ || !app_(invoke)) {
    invoke.respond(
        error_reply(ErrorKind::NotFound, "Command " + invoke.request.command + " not found"));
  }
}

}  // namespace velmar
