// Semantic versions: a parsed version written out reads back as itself.
#include "base/semver.hpp"

#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  const auto version = SemVer::parse(fuzz::as_text(data, size));
  if (!version) return 0;
  const auto again = SemVer::parse(version->to_string());
  fuzz::require(again && *again == *version, "a written version reads back as itself");
  return 0;
}
