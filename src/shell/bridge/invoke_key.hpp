// The per-run invoke key: a secret that only the shell's own pages know, so
// an invoke can be told apart from a forged one.
#pragma once

#include <string>

#include "base/result.hpp"

namespace velmar {

// 16 bytes from the operating system's random source, Z85-encoded to 20
// characters. Fails only when the random source does.
Result<std::string> draw_invoke_key();

}  // namespace velmar
