// The texts of consent questions and of the capture notice, in one table each.
#include "shell/consent/consent_text.hpp"

#include <string>

#include "base/i18n.hpp"

namespace velmar::consent_text {
namespace {

// "{}" stands for the application's host. Whole sentences, one per case, so
// that each can be translated as a whole.
constexpr const char* kTitle = tr_noop("Allow access?");
constexpr const char* kDeny = tr_noop("Deny");
constexpr const char* kAllow = tr_noop("Allow");
constexpr const char* kHeldUntilQuit = tr_noop("Your answer holds until you quit the program.");
constexpr const char* kAskedEachTime = tr_noop("You will be asked again next time.");

const char* question_text(Asked what) {
  switch (what) {
    case Asked::Camera: return tr_noop("Allow {} to use your camera?");
    case Asked::Microphone: return tr_noop("Allow {} to use your microphone?");
    case Asked::CameraAndMicrophone: return tr_noop("Allow {} to use your camera and microphone?");
    case Asked::Screen: return tr_noop("Allow {} to see your screen?");
    case Asked::Location: return tr_noop("Allow {} to know your location?");
    case Asked::Clipboard: return tr_noop("Allow {} to read what you copied?");
  }
  return "";
}

const char* notice_text(const platform::CaptureState& live) {
  const int which = (live.camera ? 1 : 0) | (live.microphone ? 2 : 0) | (live.screen ? 4 : 0);
  switch (which) {
    case 1: return tr_noop("{} is using your camera.");
    case 2: return tr_noop("{} is using your microphone.");
    case 3: return tr_noop("{} is using your camera and microphone.");
    case 4: return tr_noop("{} is sharing your screen.");
    case 5: return tr_noop("{} is using your camera and sharing your screen.");
    case 6: return tr_noop("{} is using your microphone and sharing your screen.");
    default: return tr_noop("{} is using your camera and microphone and sharing your screen.");
  }
}
constexpr const char* kStop = tr_noop("Stop");

// Translated first, then filled: a translation may move the host.
std::string fill(const char* text, std::string_view host) { return fill_in(tr(text), host); }

}  // namespace

platform::Confirmation question(Asked what, std::string_view host, bool remembered) {
  return {tr(kTitle), fill(question_text(what), host),
          tr(remembered ? kHeldUntilQuit : kAskedEachTime), tr(kDeny), tr(kAllow)};
}

platform::CaptureNotice capture_notice(const platform::CaptureState& live, std::string_view host) {
  return {fill(notice_text(live), host), tr(kStop)};
}

}  // namespace velmar::consent_text
