// The address of a request to the local content scheme, answered from the
// compiled-in application context as the window manager answers it.
#include "context/local_content.hpp"

#include "base/url.hpp"
#include "context/app_context.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  static const auto* context = new AppContext(build_app_context());
  static const std::string origin = window_origin("https://app.velmar.kr/");

  const auto response = answer_local_content(context->assets, context->config.app.security,
                                             fuzz::as_text(data, size), origin);
  // The body is text the page reads; whatever the address held, it is valid UTF-8.
  fuzz::require(response.status != 500 || to_valid_utf8(response.body) == response.body,
                "a failure body is valid UTF-8");
  return 0;
}
