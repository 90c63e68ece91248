// Z85 encoding (ZeroMQ RFC 32).
#pragma once

#include <optional>
#include <span>
#include <string>

namespace velmar {

// Encodes data whose length is a multiple of 4; otherwise nothing.
std::optional<std::string> z85_encode(std::span<const unsigned char> data);

}  // namespace velmar
