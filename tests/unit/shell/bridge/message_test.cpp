// The `ipc` message channel: posted text in, scripts evaluated in the page out.
#include "shell/bridge/message.hpp"

#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

namespace velmar {
namespace {

using nlohmann::json;

// Starts from a message that is valid in form and applies the overrides at the top level only.
// Overriding `options` therefore replaces the whole object, including its
// `customProtocolIpcBlocked` flag.
std::string message_text(json overrides = json::object()) {
  json message = {{"cmd", "plugin:window|set_title"},
                  {"callback", 11},
                  {"error", 22},
                  {"payload", {{"title", "x"}}},
                  {"options", {{"customProtocolIpcBlocked", true}}},
                  {"__DESKHOST_INVOKE_KEY__", testing::kKey}};
  for (auto& [key, value] : overrides.items()) {
    // Null means "leave this field out", so `{"cmd", nullptr}` yields a message without `cmd`. A
    // field that is present but null cannot be built this way.
    if (value.is_null()) {
      message.erase(key);
    } else {
      message[key] = value;
    }
  }
  return message.dump();
}

// Reading the scripts also empties the record, so each call returns just what its own message
// caused. It reads right after handling, so a reply has to be made during the call to be seen.
std::vector<std::string> post(testing::BridgeFixture& fixture, const std::string& text,
                              const std::string& frame = "https://app.velmar.kr/page") {
  fixture.bridge.handle_message(fixture.page.handle, frame, text);
  return fixture.page.taken();
}

// Dumping through JSON adds the quotes and escapes, so a line break in the description is expected
// as a backslash and an n in the script.
std::string console_error(const std::string& text) {
  return "console.error(" + json(text).dump() + ")";
}

// Text that fails to parse is checked loosely, while a parsed message of the wrong shape must give
// its exact description. The deeply nested row belongs to the second kind: 100000 nested arrays
// parse without exhausting the stack and are then refused for not being an object. The NUL row
// passes its length, 13, because the string would otherwise end at the NUL.
TEST(MessageChannelTest, MalformedMessagesGoToTheConsole) {
  const struct {
    const char* name;
    std::string text;
    std::string description;  // "" : only the console.error form is checked
  } cases[] = {
      {"not JSON", "hello", ""},
      {"number beyond a double", "[1e999]", ""},
      {"number beyond a double in the payload",
       R"({"cmd":"x","callback":1,"error":2,"payload":1e999,"__DESKHOST_INVOKE_KEY__":"k"})", ""},
      {"invalid UTF-8", "\"\xff\"", ""},
      {"NUL byte", std::string("{\"cmd\":\"a\0b\"}", 13), ""},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'),
       "invalid type: expected an invoke message object"},
      {"not an object", "[1]", "invalid type: expected an invoke message object"},
      {"no cmd", message_text({{"cmd", nullptr}}), "missing field `cmd`"},
      {"cmd not text", message_text({{"cmd", 5}}), "invalid type for `cmd`: expected a string"},
      {"no callback", message_text({{"callback", nullptr}}), "missing field `callback`"},
      {"negative callback", message_text({{"callback", -1}}),
       "invalid value for `callback`: expected an unsigned 32-bit integer"},
      {"callback beyond 32 bits", message_text({{"callback", 4294967296}}),
       "invalid value for `callback`: expected an unsigned 32-bit integer"},
      {"fractional error id", message_text({{"error", 1.5}}),
       "invalid value for `error`: expected an unsigned 32-bit integer"},
      {"no key", message_text({{"__DESKHOST_INVOKE_KEY__", nullptr}}),
       "missing field `__DESKHOST_INVOKE_KEY__`"},
      {"options not an object", message_text({{"options", 3}}),
       "invalid type for `options`: expected an object"},
      {"blocked flag not boolean",
       message_text({{"options", {{"customProtocolIpcBlocked", "yes"}}}}),
       "invalid type for `options.customProtocolIpcBlocked`: expected a boolean"},
      {"header value not text", message_text({{"options", {{"headers", {{"A", 1}}}}}}),
       "invalid type for header `A`: expected a string"},
      {"header name with a blank", message_text({{"options", {{"headers", {{"a b", "v"}}}}}}),
       "invalid header `a b` `v`"},
      {"header value with a line break",
       message_text({{"options", {{"headers", {{"X-A", "1\n2"}}}}}}),
       "invalid header `X-A` `1\n2`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bridge and page for each row, so the single script expected below can only come from
    // this message.
    testing::BridgeFixture fixture;
    const auto scripts = post(fixture, c.text);
    ASSERT_EQ(scripts.size(), 1u);
    if (c.description.empty()) {
      EXPECT_TRUE(scripts[0].starts_with("console.error(\"")) << scripts[0];
    } else {
      EXPECT_EQ(scripts[0], console_error(c.description));
    }
  }
  // A posted value that is not a string is a failure of its own, never
  // turned into JSON and run.
  testing::BridgeFixture fixture;
  fixture.bridge.handle_message(fixture.page.handle, testing::kHosted, std::nullopt);
  EXPECT_EQ(fixture.page.taken(),
            std::vector<std::string>{console_error(std::string(kNonTextMessage))});
}

// Every row ends in callback 22, the message's `error` id. "not allowed by ACL" means the
// authority refused the command; "not found" means it got past that check but nothing handles it,
// since this fixture has no application handler.
TEST(MessageChannelTest, RepliesByRunCallback) {
  // `greet` shows the effect of the frame address: from port 8443, which differs from the hosted
  // address, it is refused, while from the hosted address itself it is merely not found. In the
  // fetch rows, id 7 was never queued, so "data not found" instead of the missing-header error
  // proves that the header arrived.
  const struct {
    const char* name;
    std::string text;
    std::string frame;
    std::string script;
  } cases[] = {
      {"refused family command", message_text(), "https://app.velmar.kr/page",
       R"(window.__DESKHOST_INTERNALS__.runCallback(22, "Command plugin:window|set_title not allowed by ACL"))"},
      {"frame address decides the origin", message_text({{"cmd", "greet"}}),
       "https://app.velmar.kr:8443/",
       R"(window.__DESKHOST_INTERNALS__.runCallback(22, "Command greet not allowed by ACL"))"},
      {"missing payload and options read as none",
       message_text({{"cmd", "greet"}, {"payload", nullptr}, {"options", nullptr}}),
       "https://app.velmar.kr/",
       R"(window.__DESKHOST_INTERNALS__.runCallback(22, "Command greet not found"))"},
      {"options.headers reach the command",
       message_text({{"cmd", "plugin:__DESKHOST_CHANNEL__|fetch"},
                     {"options", {{"headers", {{"Deskhost-Channel-Id", "7"}}}}}}),
       "https://app.velmar.kr/",
       R"(window.__DESKHOST_INTERNALS__.runCallback(22, "data not found"))"},
      {"no headers", message_text({{"cmd", "plugin:__DESKHOST_CHANNEL__|fetch"}}),
       "https://app.velmar.kr/",
       R"(window.__DESKHOST_INTERNALS__.runCallback(22, "missing channel id header"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::BridgeFixture fixture;
    EXPECT_EQ(post(fixture, c.text, c.frame), std::vector<std::string>{c.script});
  }
}

// Unlike a malformed message, one with a wrong key gets no script at all, not even a console
// error.
TEST(MessageChannelTest, NothingForAWrongKeyOrAGoneWebView) {
  testing::BridgeFixture fixture;
  ::testing::internal::CaptureStderr();
  // Standard error is captured around this call and the text discarded, so anything written there
  // stays out of the test output.
  EXPECT_TRUE(post(fixture, message_text({{"__DESKHOST_INVOKE_KEY__", "nope"}})).empty());
  ::testing::internal::GetCapturedStderr();

  // An empty handle stands for the gone web view. Both a well-formed and an unparsable message are
  // sent, since they would otherwise be answered by different routes: a callback and a console
  // error.
  fixture.bridge.handle_message({}, "https://app.velmar.kr/", message_text());
  fixture.bridge.handle_message({}, "https://app.velmar.kr/", "not json");
  EXPECT_TRUE(fixture.page.taken().empty());
}

// The handler returns raw bytes for `bytes` and echoes the payload for other commands, covering
// both kinds of reply data. Successes go to callback 11, the message's `callback` id.
TEST(MessageChannelTest, SuccessRepliesCarryTheCommandsData) {
  testing::BridgeFixture fixture(testing::program_authority(), [](Invoke& invoke) {
    if (invoke.command_name == "bytes") {
      invoke.respond(Bytes{0, 7, 255});
    } else {
      // Index 0 is the parsed JSON alternative of the body; with another alternative
      // `std::get<json>` would throw, so the index is tested first.
      invoke.respond(JsonText{invoke.request.body.index() == 0
                                  ? std::get<json>(invoke.request.body).dump()
                                  : "\"raw\""});
    }
    return true;
  });
  // The braces `{1, "a"}` build a JSON array, because their elements are not key and value pairs.
  EXPECT_EQ(post(fixture, message_text({{"cmd", "echo"}, {"payload", {1, "a"}}})),
            std::vector<std::string>{R"(window.__DESKHOST_INTERNALS__.runCallback(11, [1,"a"]))"});
  // Raw bytes reach the page as a JSON array of decimal numbers.
  EXPECT_EQ(post(fixture, message_text({{"cmd", "bytes"}})),
            std::vector<std::string>{"window.__DESKHOST_INTERNALS__.runCallback(11, [0,7,255])"});
}

// A JSON text of `size` bytes that begins with `first`.
std::string json_of_size(std::size_t size, char first) {
  std::string text = first == '[' ? "[\"" : "\"";
  // Subtracts the opening already written and the closing still to come. For an array of 10240
  // bytes that is 2 and 2, leaving 10236 letters; a string of 20000 has 19998. A size smaller than
  // the delimiters would wrap around.
  text += std::string(size - text.size() - (first == '[' ? 2 : 1), 'a');
  text += first == '[' ? "\"]" : "\"";
  return text;
}

// The limit is inclusive: 10240 bytes stay a literal and 10241 are wrapped in `JSON.parse`.
TEST(MessageChannelTest, LongObjectsAndArraysGoThroughJsonParse) {
  const std::string at_limit = json_of_size(10240, '[');
  const std::string over_limit = json_of_size(10241, '[');
  ASSERT_EQ(at_limit.size(), 10240u);
  ASSERT_EQ(over_limit.size(), 10241u);
  EXPECT_EQ(json_argument(at_limit), at_limit);
  EXPECT_EQ(json_argument(over_limit), "JSON.parse('" + over_limit + "')");
  // Only objects and arrays: a long string stays a literal.
  const std::string long_string = json_of_size(20000, '"');
  EXPECT_EQ(json_argument(long_string), long_string);

  // Backslashes and single quotes are escaped for the quoted form.
  std::string tricky = R"({"a":"it's \"q\" \\ end","b":")" + std::string(10300, 'x') + "\"}";
  // The 10300 letters in `b` push the text over the limit. The page decodes it twice, first as a
  // JavaScript literal and then as JSON, so each backslash is doubled: `\"` becomes `\\"`, and
  // `\\` becomes four backslashes. A single quote gains one backslash, or it would end the literal
  // early.
  const std::string argument = json_argument(tricky);
  EXPECT_TRUE(argument.starts_with(R"(JSON.parse('{"a":"it\'s \\"q\\" \\\\ end","b":"xxx)"))
      << argument.substr(0, 60);
  EXPECT_TRUE(argument.ends_with("x\"}')"));

  // The byte-array form follows the same rule.
  const std::string script = channel_reply_script(1, 2, Bytes(4000, 200));
  // 4000 bytes of value 200 take 12000 digits, 3999 commas and 2 brackets, 16001 characters in
  // all, which is over the limit.
  EXPECT_TRUE(script.starts_with("window.__DESKHOST_INTERNALS__.runCallback(1, JSON.parse('[200,"))
      << script.substr(0, 80);
}

// The byte 0xFF never occurs in valid UTF-8, so the error value cannot be written as JSON. The
// reply must still reach the error callback, here 2, or the page would wait for an answer that
// never comes.
TEST(MessageChannelTest, UnwritableErrorValueReportsTheWriteFailure) {
  const std::string script = channel_reply_script(1, 2, ErrorValue{std::string("bad \xff")});
  const std::string prefix = "window.__DESKHOST_INTERNALS__.runCallback(2, ";
  ASSERT_TRUE(script.starts_with(prefix)) << script;
  // Cuts off the prefix and the closing parenthesis. What remains must itself be valid JSON, or
  // the parse throws and the test fails.
  const auto argument =
      json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1));
  ASSERT_TRUE(argument.is_string());
  EXPECT_NE(argument.get<std::string>().find("UTF-8"), std::string::npos) << argument;
}

}  // namespace
}  // namespace velmar
