// The host side of the page bridge: both transports into authorization.
#include "shell/bridge/page_bridge.hpp"

#include "shell/bridge/authorize.hpp"
#include "shell/bridge/channel.hpp"
#include "shell/bridge/message.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "shell/bridge/scheme.hpp"

namespace velmar {

struct PageBridge::Impl {
  explicit Impl(Options opts)
      : options(std::move(opts)),
        authorizer({options.authority, options.content_address, options.invoke_key, {}}, families,
                   options.app_commands) {}

  Options options;
  FamilyRegistry families;
  ChannelDataQueue channel_data;
  InvokeAuthorizer authorizer;
};

PageBridge::PageBridge(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

PageBridge::~PageBridge() = default;

FamilyRegistry& PageBridge::families() { return impl_->families; }
ChannelDataQueue& PageBridge::channel_data() { return impl_->channel_data; }

std::vector<platform::UserScript> PageBridge::page_scripts(const std::string& window_label,
                                                           const std::string& webview_label) const {
  const auto& options = impl_->options;
  return build_page_scripts({window_label, webview_label, options.invoke_key, options.os_name,
                             options.freeze_prototype},
                            impl_->families);
}

void PageBridge::handle_scheme_request(std::weak_ptr<WebViewHandle> view,
                                       platform::HttpRequest request, platform::Responder respond,
                                       const CommandRunner& run) {
  if (request.method == "OPTIONS") {
    respond(scheme_options_reply());
    return;
  }
  if (request.method != "POST") {
    respond(scheme_text_reply(405, "only POST and OPTIONS are allowed"));
    return;
  }
  auto strong = view.lock();
  if (!strong) {
    respond(scheme_text_reply(500, "failed to acquire webview reference"));
    return;
  }
  auto checked = check_scheme_request(std::move(request));
  if (!checked) {
    respond(scheme_text_reply(500, checked.error()));
    return;
  }
  // A page without the key gets no reply, so its body is never read into a
  // document: a large one would cost the shell time and memory for nothing.
  if (!impl_->authorizer.check_invoke_key(checked->invoke.invoke_key)) return;
  auto parsed = read_checked_body(std::move(*checked));
  if (!parsed) {
    respond(scheme_text_reply(500, parsed.error()));
    return;
  }
  auto invoke = impl_->authorizer.authorize(
      std::move(*parsed), strong,
      [respond = std::move(respond)](InvokeReply reply) { respond(scheme_invoke_reply(reply)); });
  if (!invoke) return;
  if (!run) {
    impl_->authorizer.dispatch(std::move(*invoke));
    return;
  }
  // The authorizer lives as long as the bridge, which outlives the runner's tasks.
  run([authorizer = &impl_->authorizer, invoke = std::move(*invoke)]() mutable {
    authorizer->dispatch(std::move(invoke));
  });
}

void PageBridge::handle_message(std::weak_ptr<WebViewHandle> view, const std::string& frame_url,
                                std::optional<std::string> text) {
  auto strong = view.lock();
  if (!strong) return;
  // Only a text is read as an invoke message; any other value is not
  // converted to JSON on the page's behalf.
  if (!text) {
    strong->evaluate(console_error_script(kNonTextMessage));
    return;
  }
  auto page_url = Url::parse(frame_url);
  if (!page_url) {
    strong->evaluate(console_error_script("the posting frame's address is not a valid URL"));
    return;
  }
  auto parsed = parse_channel_message(*text, std::move(*page_url));
  if (!parsed) {
    strong->evaluate(console_error_script(parsed.error()));
    return;
  }
  const auto callback = parsed->callback;
  const auto error = parsed->error;
  impl_->authorizer.authorize_and_dispatch(
      std::move(*parsed), strong, [view = std::move(view), callback, error](InvokeReply reply) {
        if (auto target = view.lock())
          target->evaluate(channel_reply_script(callback, error, reply));
      });
}

}  // namespace velmar
