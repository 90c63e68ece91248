// Channels and the channel-data queue.
#include "shell/bridge/channel.hpp"

#include "shell/bridge/authorize.hpp"
#include "shell/bridge/message.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/bridge/scheme.hpp"

namespace velmar {

namespace {
constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
}

// The id is drawn atomically before the lock, which guards only the map. After the counter wraps,
// a body still waiting under the same id is replaced.
std::uint32_t ChannelDataQueue::push(ChannelBody body) {
  const std::uint32_t id = next_id_.fetch_add(1);
  std::lock_guard lock(mutex_);
  bodies_.insert_or_assign(id, std::move(body));
  return id;
}

// Each body can be taken once; a second call with the same id, or an unknown id, gives `nullopt`.
std::optional<ChannelBody> ChannelDataQueue::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = bodies_.find(id);
  if (it == bodies_.end()) return std::nullopt;
  ChannelBody body = std::move(it->second);
  bodies_.erase(it);
  return body;
}

// "__CHANNEL__:7" gives 7; a missing prefix and a bad number fail with different texts.
Result<std::uint32_t> parse_channel_id(std::string_view text) {
  if (!text.starts_with(kChannelPrefix)) return fail("invalid channel string");
  auto id = parse_u32(text.substr(kChannelPrefix.size()));
  if (!id) return fail("invalid channel ID");
  return *id;
}

Result<std::uint32_t> channel_id_argument(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (auto id = parse_channel_id(text)) return *id;
    return fail("invalid channel value `" + text + "`, expected a string in the `" +
                std::string(kChannelPrefix) + "ID` format");
  }
  return fail("invalid channel value `" + to_json_text(value) + "`, expected a string in the `" +
              std::string(kChannelPrefix) + "ID` format");
}

// The end message carries the count of sends as its index: after three sends with indexes 0, 1 and
// 2 it is 3.
Channel::~Channel() {
  if (auto view = view_.lock()) {
    view->evaluate(run_callback_script(
        callback_, "{ end: true, index: " + std::to_string(sent_.load()) + " }"));
  }
}

void Channel::send(ChannelBody body) {
  // The index is claimed before the view is checked, so concurrent sends get distinct indexes and
  // a send to a vanished view still uses one up.
  const std::uint32_t index = sent_.fetch_add(1);
  auto view = view_.lock();
  if (!view) return;
  const std::string tail = ", index: " + std::to_string(index) + " }";

  // The limit is exclusive: 8191 characters go inline, 8192 go through the queue.
  if (const auto* json = std::get_if<JsonText>(&body); json && json->text.size() < kMaxInlineJson) {
    view->evaluate(run_callback_script(callback_, "{ message: " + json->text + tail));
    return;
  }
  // Bytes reach the callback as an `ArrayBuffer`, built from a number array in the script.
  if (const auto* bytes = std::get_if<Bytes>(&body); bytes && bytes->size() < kMaxInlineBytes) {
    view->evaluate(run_callback_script(
        callback_, "{ message: new Uint8Array(" + byte_array_json(*bytes) + ").buffer" + tail));
    return;
  }
  // The body must be queued before the script runs, or the fetch could find nothing under its id.
  // The fetch is asynchronous, so a later inline message may arrive first; the index still records
  // the sending order.
  const std::uint32_t data_id = queue_->push(std::move(body));
  view->evaluate("window.__DESKHOST_INTERNALS__.invoke('" + std::string(kChannelFetchCommand) +
                 "', null, { headers: { 'Deskhost-Channel-Id': '" + std::to_string(data_id) +
                 "' } }).then((response) => " +
                 run_callback_script(callback_, "{ message: response" + tail) +
                 ").catch(console.error)");
}

}  // namespace velmar
