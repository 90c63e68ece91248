// The `ipc` message channel: parsing a posted text into an invoke request,
// and the scripts by which replies reach the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/bridge/invoke.hpp"

namespace velmar {

// The failure of a posted value that is not a string.
inline constexpr std::string_view kNonTextMessage =
    "invalid message: expected a string holding the invoke message as JSON";

// Parses one posted text; the posting frame's address is the page address.
Result<InvokeRequest> parse_channel_message(std::string_view text, Url frame_url);

// `console.error(<description>)`, the description written as a JSON string.
std::string console_error_script(std::string_view description);

// A JSON text as a script argument: literal, or for long objects and arrays a
// `JSON.parse('…')` call, which the page's engine reads faster.
std::string json_argument(std::string_view json_text);

// `window.__DESKHOST_INTERNALS__.runCallback(<id>, <argument>)`.
std::string run_callback_script(std::uint32_t id, std::string_view argument);

// The script that delivers `reply` to the invoke's success or error callback.
std::string channel_reply_script(std::uint32_t callback, std::uint32_t error,
                                 const InvokeReply& reply);

// A JSON array of the byte values.
std::string byte_array_json(const Bytes& bytes);

}  // namespace velmar
