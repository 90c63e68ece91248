// Label globs and the label character rule.
//
// Input: "PATTERN\nLABEL".
#include "base/glob.hpp"
#include "base/label.hpp"
#include "base/url.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  auto [pattern, label] = fuzz::split_line(fuzz::as_text(data, size));
  (void)glob_match(pattern, label);
  (void)is_valid_label(label);

  // Labels are text: invalid UTF-8 never passes the label rule, and matches nothing.
  if (to_valid_utf8(label) != label) return 0;
  fuzz::require(glob_match("*", label), "'*' matches every label");
  // Text without wildcards or brackets is a literal pattern of itself.
  if (label.find_first_of("*?[") == label.npos) {
    fuzz::require(glob_match(label, label), "a literal pattern matches its own text");
  }
  return 0;
}
