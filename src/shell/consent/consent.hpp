// What a page may use of the user's computer (camera, microphone, screen,
// location, what they copied, device names, the pointer, storage, codecs) and
// on whose say: every rule of it, in one place. One broker per window, one
// memory of answers per run of the program; main thread only.
#pragma once

#include <bitset>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"

namespace velmar {

// What the user is asked about; each is answered and remembered on its own.
enum class Device : std::size_t { Camera, Microphone, Screen, Location, Clipboard };
using Devices = std::bitset<5>;

// The user's answers for this run of the program, per origin and device.
// Nothing of it is written anywhere.
class ConsentMemory {
 public:
  std::optional<bool> answer(const std::string& origin, Device device) const;
  void remember(const std::string& origin, Device device, bool allowed);
  void forget(const std::string& origin, Device device);

 private:
  std::map<std::pair<std::string, Device>, bool> answers_;
};

// Where a request comes from, as far as the window knows.
struct ConsentSource {
  std::string top_origin;     // the main frame's document ("null" when opaque)
  bool builtin_page = false;  // the shell's own page stands in for the site's
};

struct ConsentDecision {
  enum class Kind { Allow, Deny, Ask };
  Kind kind = Kind::Deny;
  Devices ask;         // Ask: the devices the user has not answered for yet
  std::string reason;  // Deny: why, for the log
};

class ConsentBroker {
 public:
  // Puts a question to the user; `answer` runs at most once (not at all when
  // the window went away first).
  using Ask = std::function<void(const platform::Confirmation& question,
                                 std::function<void(bool allowed)> answer)>;
  // How many requests of one kind may wait for the same question.
  static constexpr std::size_t kJoinedLimit = 4;

  // `app_origin`: the hosted application's origin, the only one that may ask.
  ConsentBroker(std::string app_origin, ConsentMemory& memory, Ask ask);

  // The frames handling the user's input: who took part in the latest action.
  void on_frame_input(const platform::FrameInput& input);

  ConsentDecision decide(const platform::ConsentRequest& request,
                         const ConsentSource& source) const;
  // Decides `request` and answers it, asking the user first when needed: one
  // question at a time, a request of a kind already waiting joins that question.
  void request(const platform::ConsentRequest& request, const ConsentSource& source,
               platform::ConsentAnswer answer);
  // What the page may learn of permission `name`; nothing leaves it to the web view.
  std::optional<platform::ConsentState> query(const std::string& name,
                                              const std::string& origin) const;
  // The mark to show for `live`, or nothing when no device is live.
  std::optional<platform::CaptureNotice> notice(const platform::CaptureState& live) const;
  // The user stopped every capture: the application is asked again before the
  // camera, the microphone or the screen is live once more.
  void on_capture_stopped();
  // The user's host name for the application, as the questions show it.
  const std::string& host() const { return host_; }

 private:
  struct Waiting {
    Devices devices;
    std::vector<platform::ConsentAnswer> answers;
  };
  // Asks the question at the front of the queue, answering from memory every
  // request there that no longer needs one.
  void ask_next();
  void answered(bool allowed);

  const std::string app_origin_;
  const std::string host_;
  ConsentMemory& memory_;
  Ask ask_;
  std::deque<Waiting> waiting_;  // the front is being asked while asking_
  bool asking_ = false;
  // The latest user action, and another site's frame that took part in it.
  unsigned long input_action_ = 0;
  std::optional<std::string> foreign_;
};

}  // namespace velmar
