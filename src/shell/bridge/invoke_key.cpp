// Drawing the per-run invoke key.
#include "shell/bridge/invoke_key.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "base/z85.hpp"

namespace velmar {

Result<std::string> draw_invoke_key() {
  std::array<unsigned char, 16> bytes{};
  // `getentropy` fills the whole buffer or fails, so no partly random key can result.
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    return fail(ErrorKind::Platform,
                std::string("failed to draw the invoke key: ") + std::strerror(errno));
  }
  // Z85 turns each 4 bytes into 5 characters, so the input length must be a multiple of 4.
  auto text = z85_encode(bytes);
  if (!text) return fail("failed to encode the invoke key");
  return std::move(*text);
}

}  // namespace velmar
