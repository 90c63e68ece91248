// The consent rules: who may ask, what the user is asked, what is remembered,
// what a page learns and what the window shows while a device is live.
#include "shell/consent/consent.hpp"

#include "base/log.hpp"
#include "shell/consent/consent_text.hpp"

namespace velmar {
namespace {

using Kind = platform::ConsentRequest::Kind;

Devices only(Device device) { return Devices().set(static_cast<std::size_t>(device)); }
bool has(const Devices& devices, Device device) {
  return devices.test(static_cast<std::size_t>(device));
}
constexpr Device kAll[] = {Device::Camera, Device::Microphone, Device::Screen, Device::Location,
                           Device::Clipboard};

// Seeing the screen is asked for every time, as browsers do: a remembered yes
// would let the page look again, unseen, whenever it likes. A no is kept.
bool remembered(Device device, bool allowed) { return !allowed || device != Device::Screen; }

// The permission names of the Permissions API, as pages ask for them.
std::optional<Device> device_named(const std::string& name) {
  if (name == "camera") return Device::Camera;
  if (name == "microphone") return Device::Microphone;
  if (name == "display-capture") return Device::Screen;
  if (name == "geolocation") return Device::Location;
  if (name == "clipboard-read") return Device::Clipboard;
  return std::nullopt;
}

const char* kind_name(const platform::ConsentRequest& request) {
  switch (request.kind) {
    case Kind::Capture:
      if (request.screen) return "screen capture";
      if (request.camera && request.microphone) return "camera and microphone";
      return request.camera ? "camera" : "microphone";
    case Kind::Location: return "location";
    case Kind::ClipboardRead: return "clipboard reading";
    case Kind::DeviceNames: return "device names";
    case Kind::PointerLock: return "pointer lock";
    case Kind::StorageAccess: return "storage access";
    case Kind::MissingCodec: return "a missing media codec";
    case Kind::Other: break;
  }
  return "an unknown permission";
}

consent_text::Asked asked(const Devices& devices) {
  using consent_text::Asked;
  if (has(devices, Device::Screen)) return Asked::Screen;
  if (has(devices, Device::Location)) return Asked::Location;
  if (has(devices, Device::Clipboard)) return Asked::Clipboard;
  if (has(devices, Device::Camera)) {
    return has(devices, Device::Microphone) ? Asked::CameraAndMicrophone : Asked::Camera;
  }
  return Asked::Microphone;
}

// For the log: "camera microphone".
std::string device_names(const Devices& devices) {
  static constexpr const char* kNames[] = {"camera", "microphone", "screen", "location",
                                           "clipboard"};
  std::string names;
  for (Device device : kAll) {
    if (!has(devices, device)) continue;
    if (!names.empty()) names += ' ';
    names += kNames[static_cast<std::size_t>(device)];
  }
  return names;
}

// "https://app.example:8443" → "app.example:8443": how people write an address.
std::string host_of(const std::string& origin) {
  const auto at = origin.find("://");
  return at == std::string::npos ? origin : origin.substr(at + 3);
}

}  // namespace

std::optional<bool> ConsentMemory::answer(const std::string& origin, Device device) const {
  const auto found = answers_.find({origin, device});
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void ConsentMemory::remember(const std::string& origin, Device device, bool allowed) {
  answers_[{origin, device}] = allowed;
}

void ConsentMemory::forget(const std::string& origin, Device device) {
  answers_.erase({origin, device});
}

ConsentBroker::ConsentBroker(std::string app_origin, ConsentMemory& memory, Ask ask)
    : app_origin_(std::move(app_origin)),
      host_(host_of(app_origin_)),
      memory_(memory),
      ask_(std::move(ask)) {}

void ConsentBroker::on_frame_input(const platform::FrameInput& input) {
  if (input.kind == platform::FrameInput::Kind::Focused) return;
  if (input.user_action != input_action_) {
    input_action_ = input.user_action;
    foreign_.reset();
  }
  if (!input.top_frame && input.origin != app_origin_) foreign_ = input.origin;
}

ConsentDecision ConsentBroker::decide(const platform::ConsentRequest& request,
                                      const ConsentSource& source) const {
  auto deny = [](std::string reason) {
    return ConsentDecision{ConsentDecision::Kind::Deny, {}, std::move(reason)};
  };
  // The web view does not say which frame asked. Frames of other sites reach
  // no request unless the page delegates it to them (the web view's
  // permissions policy); the top document must be the application's own.
  if (source.builtin_page) return deny("the shell's own page is shown");
  if (app_origin_.empty() || source.top_origin != app_origin_) {
    return deny("the page of " + source.top_origin + " is not the application's");
  }
  // Those that need the user's action: another site's frame that handled part
  // of it may be the one asking.
  const bool gesture_bound =
      request.kind == Kind::ClipboardRead || request.kind == Kind::PointerLock;
  if (gesture_bound && foreign_)
    return deny("a frame of " + *foreign_ + " took part in the action");

  Devices devices;
  switch (request.kind) {
    case Kind::Capture:
      // A screen request may carry the screen's sound too: it is one thing to allow.
      if (request.screen) {
        devices = only(Device::Screen);
      } else {
        if (request.camera) devices |= only(Device::Camera);
        if (request.microphone) devices |= only(Device::Microphone);
      }
      if (devices.none()) return deny("no device was named");
      break;
    case Kind::Location: devices = only(Device::Location); break;
    case Kind::ClipboardRead: devices = only(Device::Clipboard); break;
    case Kind::DeviceNames:
      // Names tell apart the user's devices: only once one of them was allowed.
      if (memory_.answer(app_origin_, Device::Camera) == true ||
          memory_.answer(app_origin_, Device::Microphone) == true) {
        return {ConsentDecision::Kind::Allow, {}, {}};
      }
      return deny("no camera or microphone was allowed yet");
    case Kind::PointerLock:
      if (input_action_ == 0) return deny("no user action yet");
      return {ConsentDecision::Kind::Allow, {}, {}};
    case Kind::StorageAccess:
      return deny("embedded frames keep their storage apart: " + request.detail);
    case Kind::MissingCodec: return deny("no plugin installed plays " + request.detail);
    case Kind::Other: return deny("not offered to pages");
  }

  Devices unanswered;
  for (Device device : kAll) {
    if (!has(devices, device)) continue;
    const auto answer = memory_.answer(app_origin_, device);
    if (answer == false) return deny("the user denied it");
    if (!answer) unanswered |= only(device);
  }
  if (unanswered.none()) return {ConsentDecision::Kind::Allow, {}, {}};
  return {ConsentDecision::Kind::Ask, unanswered, {}};
}

void ConsentBroker::request(const platform::ConsentRequest& request, const ConsentSource& source,
                            platform::ConsentAnswer answer) {
  const ConsentDecision decision = decide(request, source);
  switch (decision.kind) {
    case ConsentDecision::Kind::Allow: answer(true); return;
    case ConsentDecision::Kind::Deny:
      log::info(std::string("denied ") + kind_name(request) + " to " + source.top_origin + ": " +
                decision.reason);
      answer(false);
      return;
    case ConsentDecision::Kind::Ask: break;
  }
  for (Waiting& waiting : waiting_) {
    if (waiting.devices != decision.ask) continue;
    // At most one question per kind: a page cannot ask faster than the user answers.
    if (waiting.answers.size() >= kJoinedLimit) {
      log::info(std::string("denied ") + kind_name(request) + " to " + source.top_origin +
                ": too many requests wait for one answer");
      answer(false);
      return;
    }
    waiting.answers.push_back(std::move(answer));
    return;
  }
  waiting_.push_back({decision.ask, {}});
  waiting_.back().answers.push_back(std::move(answer));
  if (!asking_) ask_next();
}

void ConsentBroker::ask_next() {
  while (!waiting_.empty()) {
    Waiting& front = waiting_.front();
    // An earlier answer may have settled some or all of it.
    Devices unanswered;
    std::optional<bool> settled;
    for (Device device : kAll) {
      if (!has(front.devices, device)) continue;
      const auto answer = memory_.answer(app_origin_, device);
      if (answer == false) settled = false;
      if (!answer) unanswered |= only(device);
    }
    if (!settled && unanswered.none()) settled = true;
    if (settled) {
      std::vector<platform::ConsentAnswer> answers = std::move(front.answers);
      waiting_.pop_front();
      for (auto& answer : answers) answer(*settled);
      continue;
    }
    front.devices = unanswered;
    asking_ = true;
    const bool held = !has(unanswered, Device::Screen);
    ask_(consent_text::question(asked(unanswered), host_, held),
         [this](bool allowed) { answered(allowed); });
    return;
  }
}

void ConsentBroker::answered(bool allowed) {
  if (!asking_ || waiting_.empty()) return;
  asking_ = false;
  Waiting front = std::move(waiting_.front());
  waiting_.pop_front();
  for (Device device : kAll) {
    if (has(front.devices, device) && remembered(device, allowed)) {
      memory_.remember(app_origin_, device, allowed);
    }
  }
  log::info(std::string("the user ") + (allowed ? "allowed " : "denied ") +
            device_names(front.devices) + " to " + app_origin_);
  for (auto& answer : front.answers) answer(allowed);
  ask_next();
}

std::optional<platform::ConsentState> ConsentBroker::query(const std::string& name,
                                                           const std::string& origin) const {
  const auto device = device_named(name);
  if (!device) return std::nullopt;
  // Another site's frame never gets these from the user: it learns so at once.
  if (origin != app_origin_) return platform::ConsentState::Denied;
  const auto answer = memory_.answer(app_origin_, *device);
  if (!answer) return platform::ConsentState::Prompt;
  return *answer ? platform::ConsentState::Granted : platform::ConsentState::Denied;
}

std::optional<platform::CaptureNotice> ConsentBroker::notice(
    const platform::CaptureState& live) const {
  if (!live.camera && !live.microphone && !live.screen) return std::nullopt;
  return consent_text::capture_notice(live, host_);
}

void ConsentBroker::on_capture_stopped() {
  for (Device device : {Device::Camera, Device::Microphone, Device::Screen}) {
    if (memory_.answer(app_origin_, device) == true) memory_.forget(app_origin_, device);
  }
}

}  // namespace velmar
