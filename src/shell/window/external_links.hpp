// Addresses the web view cannot show (mailto:, tel:, a meeting program's own
// scheme…): whether one goes to another program, straight away or after the
// user confirms, and on whose say. One per window; main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace velmar {

enum class SchemeRule {
  Direct,  // handed to its program after the user's action
  Ask,     // handed over only once the user confirms
  Never,   // never handed over
};

// `has_program`: the desktop names a default program for the scheme.
SchemeRule scheme_rule(std::string_view scheme, bool has_program);

// `address` cut to at most `limit` characters (code points), ending in "…" when cut.
std::string shorten_address(std::string_view address, std::size_t limit);

class ExternalLinks {
 public:
  using Clock = std::chrono::steady_clock;
  // The longest address a confirmation shows.
  static constexpr std::size_t kShownAddressLength = 120;
  // How long an unattributed request keeps every other one refused.
  static constexpr std::chrono::seconds kQuietAfterStray{5};

  struct Decision {
    enum class Kind { Refuse, Launch, Ask };
    Kind kind = Kind::Refuse;
    std::string reason;               // why it was refused, for the log
    platform::Confirmation question;  // for Ask
  };
  using ProgramLookup = std::function<std::optional<std::string>(const std::string& scheme)>;

  // `app_origin`: the hosted application's origin; its frames count as its own.
  explicit ExternalLinks(std::string app_origin);

  void on_frame_input(const platform::FrameInput& input);
  // A new document: inputs being handled in the old one are over.
  void on_page_committed();
  // `scheme` is the request's, lower case.
  Decision decide(const platform::NavigationRequest& request, const std::string& scheme,
                  const ProgramLookup& program, Clock::time_point now);
  // The question of an Ask decision has been answered; another may be asked.
  void on_answered() { asking_ = false; }

 private:
  std::optional<std::string> frame_refusal(const platform::NavigationRequest& request,
                                           Clock::time_point now);

  std::string app_origin_;
  // The user action the latest frame reports belong to, and what they said.
  unsigned long input_action_ = 0;
  unsigned handling_ = 0;               // inputs of that action still being handled
  std::optional<std::string> foreign_;  // another site's frame took part in those
  std::optional<Clock::time_point> quiet_until_;
  unsigned long last_handed_action_ = 0;  // one program per user action
  bool asking_ = false;                   // one question at a time
};

}  // namespace velmar
