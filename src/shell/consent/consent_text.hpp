// Every text the user reads about what a page may use: the question, what is
// asked in words, and the mark over the page while a device is live. English
// source texts marked for translation, all in consent_text.cpp.
#pragma once

#include <string_view>

#include "platform/platform.hpp"

namespace velmar::consent_text {

// What one question asks for, as the user reads it.
enum class Asked { Camera, Microphone, CameraAndMicrophone, Screen, Location, Clipboard };

// The question for `what`, naming `host`. `remembered`: the answer holds until
// the program ends (else it is asked again next time).
platform::Confirmation question(Asked what, std::string_view host, bool remembered);

// The mark shown while the devices of `live` (at least one) are live.
platform::CaptureNotice capture_notice(const platform::CaptureState& live, std::string_view host);

}  // namespace velmar::consent_text
