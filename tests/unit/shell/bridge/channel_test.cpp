// Channels, the channel-data queue and the channel-data fetch command.
#include "shell/bridge/channel.hpp"

#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace velmar {
namespace {

// Each row sets either an id or an error text. A wrong prefix, including one in lower case, gives
// "invalid channel string", while a right prefix with bad digits gives "invalid channel ID". The
// largest 32-bit value, 4294967295, is accepted and one more is refused; a plus sign passes, a
// minus sign or trailing blank does not.
TEST(ChannelIdTest, Parsing) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> id;
    const char* error;
  } cases[] = {
      {"__CHANNEL__:5", 5, nullptr},
      {"__CHANNEL__:+5", 5, nullptr},
      {"__CHANNEL__:4294967295", 4294967295u, nullptr},
      {"__CHANNEL__:4294967296", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:-5", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:5 ", std::nullopt, "invalid channel ID"},
      {"__channel__:5", std::nullopt, "invalid channel string"},
      {"5", std::nullopt, "invalid channel string"},
      {"", std::nullopt, "invalid channel string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = parse_channel_id(c.text);
    if (c.id) {
      // ASSERT leaves the test here on failure, so the value below is read only from a successful
      // parse.
      ASSERT_TRUE(id.ok()) << id.error();
      EXPECT_EQ(*id, *c.id);
    } else {
      ASSERT_FALSE(id.ok());
      EXPECT_EQ(id.error(), c.error);
    }
  }
}

// As a command argument, a failure quotes the offending value in one fixed message instead of
// passing on the parser's two error texts. The number 12 is refused as well: only the prefixed
// string form counts.
TEST(ChannelIdTest, AsACommandArgument) {
  EXPECT_EQ(*channel_id_argument("__CHANNEL__:9"), 9u);
  EXPECT_EQ(channel_id_argument("__CHANNEL__:x").error(),
            "invalid channel value `__CHANNEL__:x`, expected a string in the `__CHANNEL__:ID` "
            "format");
  EXPECT_EQ(channel_id_argument(12).error(),
            "invalid channel value `12`, expected a string in the `__CHANNEL__:ID` format");
}

// The message is pasted in as JavaScript source, so callers pass text that is already encoded.
// Callback 9 is fixed here, so a channel compared against this must be built with id 9.
std::string direct(std::uint32_t index, const std::string& message) {
  return "window.__DESKHOST_INTERNALS__.runCallback(9, { message: " + message +
         ", index: " + std::to_string(index) + " })";
}

// The two numbers count different things: `index` is the message's place in the channel, `data_id`
// the key of its body in the queue.
std::string queued(std::uint32_t index, std::uint32_t data_id) {
  return "window.__DESKHOST_INTERNALS__.invoke('plugin:__DESKHOST_CHANNEL__|fetch', null, "
         "{ headers: { 'Deskhost-Channel-Id': '" +
         std::to_string(data_id) +
         "' } }).then((response) => window.__DESKHOST_INTERNALS__.runCallback(9, { message: "
         "response, index: " +
         std::to_string(index) + " })).catch(console.error)";
}

// The size includes both quotes, so 8191 gives 8189 letters. It must be at least 2, because the
// unsigned subtraction would wrap around below that.
std::string json_text_of_size(std::size_t size) { return "\"" + std::string(size - 2, 'j') + "\""; }

// Pins the limits from both sides: JSON text is inlined at 8191 bytes and queued at 8192, raw
// bytes are inlined at 1023 and queued at 1024.
TEST(ChannelTest, SmallBodiesGoStraightInLargeOnesThroughTheQueue) {
  testing::RecordingPage page;
  ChannelDataQueue queue;
  const std::string json_small = json_text_of_size(8191);
  const std::string json_large = json_text_of_size(8192);
  {
    // The inner scope destroys the channel before the page is read again below. The read inside
    // the scope has emptied the record by then, so only the end script is left.
    Channel channel(page.handle, 9, queue);
    channel.send(JsonText{json_small});
    channel.send(JsonText{json_large});
    channel.send(Bytes(1023, 1));
    channel.send(Bytes(1024, 2));
    const auto scripts = page.taken();
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0], direct(0, json_small));
    // Second message but first queued body, hence index 1 with data id 0. The fourth message
    // likewise pairs index 3 with data id 1.
    EXPECT_EQ(scripts[1], queued(1, 0));
    std::string bytes = "[1";
    // The opening text already holds the first element, so the loop adds the other 1022.
    for (int i = 1; i < 1023; ++i) bytes += ",1";
    EXPECT_EQ(scripts[2], direct(2, "new Uint8Array(" + bytes + "]).buffer"));
    EXPECT_EQ(scripts[3], queued(3, 1));
  }
  // Dropping the channel ends it, counting every message sent.
  EXPECT_EQ(page.taken(),
            std::vector<std::string>{
                "window.__DESKHOST_INTERNALS__.runCallback(9, { end: true, index: 4 })"});

  auto first = queue.take(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::get<JsonText>(*first).text, json_large);
  auto second = queue.take(1);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(std::get<Bytes>(*second), Bytes(1024, 2));
  // Fetched bodies leave the queue.
  EXPECT_FALSE(queue.take(0).has_value());
}

// Starting at the largest 32-bit id, the next push gets 0, and both bodies can still be fetched
// under their own ids.
TEST(ChannelTest, DataIdsWrapAround) {
  ChannelDataQueue queue(4294967295u);
  EXPECT_EQ(queue.push(JsonText{"1"}), 4294967295u);
  EXPECT_EQ(queue.push(JsonText{"2"}), 0u);
  EXPECT_EQ(std::get<JsonText>(*queue.take(4294967295u)).text, "1");
  EXPECT_EQ(std::get<JsonText>(*queue.take(0)).text, "2");
}

TEST(ChannelTest, AGoneWebViewReceivesNothing) {
  ChannelDataQueue queue;
  auto page = std::make_unique<testing::RecordingPage>();
  Channel channel(page->handle, 1, queue);
  // Drops the page's own reference while the recorder itself stays alive to be read. The test
  // passes only if the channel does not keep the handle usable by itself.
  page->handle.reset();
  // At 5000 bytes this body would normally be queued. Finding nothing under id 0, a new queue's
  // first id, shows that no body is stored when there is no page to fetch it.
  channel.send(Bytes(5000, 1));
  EXPECT_TRUE(page->taken().empty());
  EXPECT_FALSE(queue.take(0).has_value());
}

// The fetch command as the page reaches it over the `ipc` scheme.
TEST(ChannelFetchTest, OverTheScheme) {
  testing::BridgeFixture fixture;
  const auto id = fixture.bridge.channel_data().push(Bytes{9, 8, 7});
  const auto fetch = [&](std::optional<std::string> channel_id) {
    // Decodes to `plugin:__DESKHOST_CHANNEL__|fetch`; the colon and the bar are percent-encoded in
    // the address.
    auto request = testing::invoke_post("plugin%3A__DESKHOST_CHANNEL__%7Cfetch");
    if (channel_id) request.headers.emplace_back("Deskhost-Channel-Id", *channel_id);
    return fixture.send(std::move(request));
  };

  auto found = fetch(std::to_string(id));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->status, 200);
  EXPECT_EQ(*testing::header(*found, "Deskhost-Response"), "ok");
  EXPECT_EQ(*testing::header(*found, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(found->body, "\x09\x08\x07");

  // The first row relies on the successful fetch above having removed the body. A number with no
  // body gives "data not found", while text that is not an unsigned number is answered as if the
  // header were absent.
  const struct {
    std::optional<std::string> header;
    const char* body;
  } failures[] = {
      {std::to_string(id), R"("data not found")"},  // already fetched
      {"12345", R"("data not found")"},
      {std::nullopt, R"("missing channel id header")"},
      {"abc", R"("missing channel id header")"},
      {"-1", R"("missing channel id header")"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.header.value_or("<none>"));
    auto reply = fetch(c.header);
    ASSERT_TRUE(reply.has_value());
    // Command failures still come with status 200; the `Deskhost-Response` header tells them from
    // successes, and the body is the error as a JSON string.
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(*testing::header(*reply, "Deskhost-Response"), "error");
    EXPECT_EQ(reply->body, c.body);
  }
}

}  // namespace
}  // namespace velmar
