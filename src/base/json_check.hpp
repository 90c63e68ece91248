// A quick check that a text is JSON, without building anything: linear time,
// one bit of memory per open bracket. Building a document from a large text
// costs many times more, in time and memory, than checking it.
#pragma once

#include <string_view>

namespace velmar {

// True only when `text` is a single JSON value (RFC 8259, UTF-8) that the JSON
// reader accepts. Conservative: a few texts the reader also accepts give false
// (a byte-order mark, a number that underflows); callers then ask the reader.
bool is_json_text(std::string_view text);

}  // namespace velmar
