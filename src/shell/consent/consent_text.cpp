// The texts of consent questions and of the capture notice, in one table each.
#include "shell/consent/consent_text.hpp"

#include <string>

namespace velmar::consent_text {
namespace {

// "{}" stands for the application's host. Whole sentences, one per case, so
// that each can be translated as a whole.
constexpr const char* kTitle = "Allow access?";
constexpr const char* kDeny = "Deny";
constexpr const char* kAllow = "Allow";
constexpr const char* kHeldUntilQuit = "Your answer holds until you quit the program.";
constexpr const char* kAskedEachTime = "You will be asked again next time.";

const char* question_text(Asked what) {
  switch (what) {
    case Asked::Camera: return "Allow {} to use your camera?";
    case Asked::Microphone: return "Allow {} to use your microphone?";
    case Asked::CameraAndMicrophone: return "Allow {} to use your camera and microphone?";
    case Asked::Screen: return "Allow {} to see your screen?";
    case Asked::Location: return "Allow {} to know your location?";
    case Asked::Clipboard: return "Allow {} to read what you copied?";
  }
  return "";
}

const char* notice_text(const platform::CaptureState& live) {
  const int which = (live.camera ? 1 : 0) | (live.microphone ? 2 : 0) | (live.screen ? 4 : 0);
  switch (which) {
    case 1: return "{} is using your camera.";
    case 2: return "{} is using your microphone.";
    case 3: return "{} is using your camera and microphone.";
    case 4: return "{} is sharing your screen.";
    case 5: return "{} is using your camera and sharing your screen.";
    case 6: return "{} is using your microphone and sharing your screen.";
    default: return "{} is using your camera and microphone and sharing your screen.";
  }
}
constexpr const char* kStop = "Stop";

std::string fill(std::string text, std::string_view host) {
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, host);
  return text;
}

}  // namespace

platform::Confirmation question(Asked what, std::string_view host, bool remembered) {
  return {kTitle, fill(question_text(what), host), remembered ? kHeldUntilQuit : kAskedEachTime,
          kDeny, kAllow};
}

platform::CaptureNotice capture_notice(const platform::CaptureState& live, std::string_view host) {
  return {fill(notice_text(live), host), kStop};
}

}  // namespace velmar::consent_text
