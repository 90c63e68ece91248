// When an address leaves the window for another program.
#include "shell/window/external_links.hpp"

#include <algorithm>
#include <iterator>

#include "base/i18n.hpp"
#include "base/utf8.hpp"

namespace velmar {
namespace {

// Addresses that name files, shares or places of this computer or the
// network, or the system's own tools: handed to the file manager or a
// terminal, they would open what a page chooses with the user's rights, so
// no page gets them, even with the user's consent. The first row is GVfs's
// file backends, the second the desktop's places and help viewers.
constexpr std::string_view kNeverHandedOver[] = {
    "file",     "smb",     "cifs", "sftp",  "ssh",     "nfs",     "afp",  "afc",   "dav",
    "davs",     "ftp",     "ftps", "mtp",   "gphoto2", "archive", "cdda", "trash", "recent",
    "computer", "network", "burn", "admin", "help",    "ghelp",   "man",  "info",
};

// Programs people reach from a page without a second thought, as in any browser.
constexpr std::string_view kDirect[] = {"mailto", "tel"};

bool contains(const auto& list, std::string_view item) {
  return std::ranges::find(list, item) != std::end(list);
}

}  // namespace

SchemeRule scheme_rule(std::string_view scheme, bool has_program) {
  if (!has_program || contains(kNeverHandedOver, scheme)) return SchemeRule::Never;
  return contains(kDirect, scheme) ? SchemeRule::Direct : SchemeRule::Ask;
}

std::string shorten_address(std::string_view address, std::size_t limit) {
  std::size_t i = 0, count = 0, cut = 0;
  while (i < address.size()) {
    if (count == limit - 1) cut = i;  // where the text stops if "…" must follow
    utf8::next(address, i);
    if (++count > limit) return std::string(address.substr(0, cut)) + "…";
  }
  return std::string(address);
}

ExternalLinks::ExternalLinks(std::string app_origin) : app_origin_(std::move(app_origin)) {}

void ExternalLinks::on_frame_input(const platform::FrameInput& input) {
  using Kind = platform::FrameInput::Kind;
  if (input.user_action != input_action_) {
    input_action_ = input.user_action;
    handling_ = 0;
    foreign_.reset();
  }
  const bool foreign = !input.top_frame && input.origin != app_origin_;
  // Another site's frame that loses the focus runs its handlers inside the
  // input being handled: that input no longer speaks for the user alone.
  if (input.kind == Kind::Focused) {
    if (foreign && handling_ > 0) foreign_ = input.origin;
    return;
  }
  if (foreign) foreign_ = input.origin;
  if (input.kind == Kind::Began) ++handling_;
  if (input.kind == Kind::Ended && handling_ > 0 && --handling_ == 0) foreign_.reset();
}

void ExternalLinks::on_page_committed() { handling_ = 0; }

// Only the main frame or a frame of the application may speak for the user. A
// navigation is the user's when it starts while a frame handles their input;
// any other, started later by what an input set off, could come from any frame.
std::optional<std::string> ExternalLinks::frame_refusal(const platform::NavigationRequest& request,
                                                        Clock::time_point now) {
  if (request.redirect) return "a server's redirect";
  if (request.user_action != input_action_ || handling_ == 0) {
    quiet_until_ = now + kQuietAfterStray;
    return "not while the page handled the user's input";
  }
  if (foreign_) return "a frame of " + *foreign_ + " took part in the user's action";
  if (quiet_until_ && now < *quiet_until_) return "an unattributed request came just before";
  return std::nullopt;
}

ExternalLinks::Decision ExternalLinks::decide(const platform::NavigationRequest& request,
                                              const std::string& scheme,
                                              const ProgramLookup& program, Clock::time_point now) {
  auto refuse = [](std::string reason) { return Decision{Decision::Kind::Refuse, reason, {}}; };
  if (contains(kNeverHandedOver, scheme)) return refuse("addresses of this kind are never opened");
  if (request.user_action == 0) return refuse("no user action");
  if (auto refused = frame_refusal(request, now)) return refuse(*refused);
  if (request.user_action == last_handed_action_) return refuse("this user action opened one");
  const std::optional<std::string> name = program(scheme);
  const SchemeRule rule = scheme_rule(scheme, name.has_value());
  if (rule == SchemeRule::Never) return refuse("no program opens it");
  if (rule == SchemeRule::Ask && asking_) return refuse("a question is open already");
  last_handed_action_ = request.user_action;
  if (rule == SchemeRule::Direct) return {Decision::Kind::Launch, {}, {}};

  asking_ = true;
  // TRANSLATORS: {} is the name of the program that would open the address.
  std::string question = fill_in(tr("Open this address with {}?"), *name);
  return {Decision::Kind::Ask,
          {},
          {tr("Open another program"), question, shorten_address(request.url, kShownAddressLength),
           tr("Cancel"), tr("Open")}};
}

}  // namespace velmar
