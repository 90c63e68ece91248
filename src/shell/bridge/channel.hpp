// Channels: a stream of messages from the host to one page callback. Small
// bodies are written into the page; larger ones wait in the channel-data
// queue until the page fetches them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "base/result.hpp"
#include "shell/bridge/invoke.hpp"

namespace velmar {

class WebViewHandle;

using ChannelBody = std::variant<JsonText, Bytes>;

// Bodies waiting for `plugin:__DESKHOST_CHANNEL__|fetch`, one per process.
class ChannelDataQueue {
 public:
  explicit ChannelDataQueue(std::uint32_t first_id = 0) : next_id_(first_id) {}

  // Stores `body` under the next data id (wrapping at 2^32) and returns the id.
  std::uint32_t push(ChannelBody body);
  // Removes and returns the body stored under `id`.
  std::optional<ChannelBody> take(std::uint32_t id);

 private:
  std::atomic<std::uint32_t> next_id_;
  std::mutex mutex_;  // guards bodies_: channels push from any thread, fetches take
  std::unordered_map<std::uint32_t, ChannelBody> bodies_;
};

// "__CHANNEL__:" followed by a callback id.
Result<std::uint32_t> parse_channel_id(std::string_view text);
// The same, as a command argument, with the argument's failure text.
Result<std::uint32_t> channel_id_argument(const nlohmann::json& value);

class Channel {
 public:
  // Bodies of at least these sizes go through the queue.
  static constexpr std::size_t kMaxInlineJson = 8192;
  static constexpr std::size_t kMaxInlineBytes = 1024;

  Channel(std::weak_ptr<WebViewHandle> view, std::uint32_t callback, ChannelDataQueue& queue)
      : view_(std::move(view)), callback_(callback), queue_(&queue) {}
  // Tells the page that the channel has ended.
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Sends one message; the page receives it with the next index. Callable
  // from any thread.
  void send(ChannelBody body);
  std::uint32_t callback_id() const { return callback_; }

 private:
  std::weak_ptr<WebViewHandle> view_;
  std::uint32_t callback_;
  ChannelDataQueue* queue_;
  std::atomic<std::uint32_t> sent_{0};
};

}  // namespace velmar
