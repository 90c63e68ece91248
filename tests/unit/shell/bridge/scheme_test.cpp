// The `ipc` scheme as the page meets it: request in, status, headers and body out.
#include "shell/bridge/scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bridge_fixture.hpp"

namespace velmar {
namespace {

using testing::BridgeFixture;
using testing::header;
using testing::invoke_post;

// Replaces the value of the first header whose name matches exactly, letter case included, and
// appends a new header otherwise. A name spelled in another case would therefore sit beside the
// old header and not replace it, so a test must use the spelling the request already has.
void set_header(platform::HttpRequest& request, const std::string& name, std::string value) {
  for (auto& [key, old] : request.headers) {
    if (key == name) {
      old = std::move(value);
      return;
    }
  }
  request.headers.emplace_back(name, std::move(value));
}

// Removes the headers whose name matches exactly, case included. If none matches, the request
// stays as it was, and a case meant to test a missing header would then test the complete request.
void drop_header(platform::HttpRequest& request, const std::string& name) {
  std::erase_if(request.headers, [&](const auto& h) { return h.first == name; });
}

// Every answer of the scheme, failures included, is readable across origins.
void expect_cors(const platform::HttpResponse& response) {
  // Compares the exact spelling, so a second header that differs only in case is not counted here.
  // CorsHeadersReplaceExistingOnes checks the total number of headers for that reason.
  const auto count = [&](const char* name) {
    return std::count_if(response.headers.begin(), response.headers.end(),
                         [&](const auto& h) { return h.first == name; });
  };
  EXPECT_EQ(count("Access-Control-Allow-Origin"), 1);
  EXPECT_EQ(count("Access-Control-Expose-Headers"), 1);
  // A failed ASSERT leaves only this helper and the calling test goes on. It stands before the
  // next line because a null pointer would be dereferenced there.
  ASSERT_NE(header(response, "Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(*header(response, "Access-Control-Allow-Origin"), "*");
  // Under the CORS rules a script on another origin can read only a few basic response headers
  // unless more are exposed. Without this one the page could not tell a command's result from its
  // error, since both arrive with status 200.
  EXPECT_EQ(*header(response, "Access-Control-Expose-Headers"), "Deskhost-Response");
}

// The JSON reader's own description of why `text` does not parse.
std::string json_reader_error(const std::string& text) {
  // Takes the expected wording from the JSON library itself, so the cases hold whatever its
  // messages say. Text that does parse comes back dumped, which gives a case something other than
  // an error description to compare with.
  try {
    const auto parsed = nlohmann::json::parse(text);
    return parsed.dump();
  } catch (const nlohmann::json::exception& e) {
    return e.what();
  }
}

// One row of the table: a change made to an otherwise valid request, and the whole answer expected
// for it. A nullptr header is an expectation of its own: the test checks that the header is absent
// and does not skip it.
struct SchemeCase {
  const char* name;
  std::function<void(platform::HttpRequest&)> change;
  int status;
  const char* content_type;  // nullptr: no such header
  const char* response;      // Deskhost-Response, nullptr: absent
  std::string body;
};

TEST(IpcSchemeTest, WhatThePageReceives) {
  // The fixture's default grant does not cover this command, so an unchanged request ends in this
  // refusal. In the table a row that expects it shows that the request passed the method, header
  // and body checks and got as far as the access decision. The inner quotes belong to the body,
  // which is a JSON string.
  const std::string refused = R"("Command plugin:window|set_title not allowed by ACL")";
  const SchemeCase cases[] = {
      {"refused family command", {}, 200, "application/json", "error", refused},
      {"lower-case header names",
       [](auto& r) {
         // HTTP header names do not depend on case, so the same request with lower-case names must
         // get the same answer as the unchanged one.
         for (auto& [name, value] : r.headers) {
           std::transform(name.begin(), name.end(), name.begin(), ::tolower);
         }
       },
       200, "application/json", "error", refused},
      {"GET", [](auto& r) { r.method = "GET"; }, 405, "text/plain", nullptr,
       "only POST and OPTIONS are allowed"},
      {"PUT", [](auto& r) { r.method = "PUT"; }, 405, "text/plain", nullptr,
       "only POST and OPTIONS are allowed"},
      {"OPTIONS", [](auto& r) { r.method = "OPTIONS"; }, 200, nullptr, nullptr, ""},
      {"content type not implemented", [](auto& r) { set_header(r, "Content-Type", "text/plain"); },
       500, "text/plain", nullptr, "content type text/plain is not implemented"},
      {"content type that does not parse", [](auto& r) { set_header(r, "Content-Type", "json"); },
       500, "text/plain", nullptr, "unknown content type"},
      {"content type checked before the key",
       [](auto& r) {
         // Two faults at once, to pin the order of the checks: the content type does not parse and
         // the key is missing, and the answer names the content type.
         set_header(r, "Content-Type", "a/b/c");
         drop_header(r, "Deskhost-Invoke-Key");
       },
       500, "text/plain", nullptr, "unknown content type"},
      {"no key and no Origin: the key is reported",
       [](auto& r) {
         // Both headers are missing, and only the key is named, so the key's presence is checked
         // ahead of the Origin.
         drop_header(r, "Deskhost-Invoke-Key");
         drop_header(r, "Origin");
       },
       500, "text/plain", nullptr, "missing Deskhost-Invoke-Key header"},
      {"key not visible text", [](auto& r) { set_header(r, "Deskhost-Invoke-Key", "k\x01"); }, 500,
       "text/plain", nullptr, "Deskhost invoke key header value must be a string"},
      {"no Origin", [](auto& r) { drop_header(r, "Origin"); }, 500, "text/plain", nullptr,
       "missing Origin header"},
      {"Origin not visible text", [](auto& r) { set_header(r, "Origin", "https://\xc3\xa9.kr"); },
       500, "text/plain", nullptr, "Origin header value must be a string"},
      {"Origin not a URL", [](auto& r) { set_header(r, "Origin", "null"); }, 500, "text/plain",
       nullptr, "Origin header is not a valid URL"},
      {"no callback", [](auto& r) { drop_header(r, "Deskhost-Callback"); }, 500, "text/plain",
       nullptr, "missing Deskhost-Callback header"},
      {"callback not visible text", [](auto& r) { set_header(r, "Deskhost-Callback", "1\x7f"); },
       500, "text/plain", nullptr, "Deskhost callback header value must be a string"},
      {"callback negative", [](auto& r) { set_header(r, "Deskhost-Callback", "-1"); }, 500,
       "text/plain", nullptr, "Deskhost callback header value must be a numeric string"},
      {"callback beyond 32 bits", [](auto& r) { set_header(r, "Deskhost-Callback", "4294967296"); },
       500, "text/plain", nullptr, "Deskhost callback header value must be a numeric string"},
      {"callback at the 32-bit limit with a plus",
       [](auto& r) { set_header(r, "Deskhost-Callback", "+4294967295"); }, 200, "application/json",
       "error", refused},
      {"no error id", [](auto& r) { drop_header(r, "Deskhost-Error"); }, 500, "text/plain", nullptr,
       "missing Deskhost-Error header"},
      {"error id not visible text", [](auto& r) { set_header(r, "Deskhost-Error", "\t\n"); }, 500,
       "text/plain", nullptr, "Deskhost error header value must be a string"},
      {"error id not a number", [](auto& r) { set_header(r, "Deskhost-Error", "x1"); }, 500,
       "text/plain", nullptr, "Deskhost error header value must be a numeric string"},
      {"body not JSON", [](auto& r) { r.body = "{\"a\":"; }, 500, "text/plain", nullptr,
       json_reader_error("{\"a\":")},
      {"number beyond a double", [](auto& r) { r.body = "1e999"; }, 500, "text/plain", nullptr,
       json_reader_error("1e999")},
      {"nested number beyond a double, no key needed",
       [](auto& r) {
         // The body alone would give the reader's error, as the neighbouring rows show. With the
         // key missing too, the header is what gets reported, so the headers are checked before
         // the body's failure is answered.
         r.body = "[1e999]";
         drop_header(r, "Deskhost-Invoke-Key");
       },
       500, "text/plain", nullptr, "missing Deskhost-Invoke-Key header"},
      {"invalid UTF-8 in a string", [](auto& r) { r.body = "\"\xff\""; }, 500, "text/plain",
       nullptr, json_reader_error("\"\xff\"")},
      {"deep nesting", [](auto& r) { r.body = std::string(100000, '[') + std::string(100000, ']'); },
       200, "application/json", "error", refused},
      {"body failure answered before the key is compared",
       [](auto& r) {
         // A wrong key with a readable body gets no reply at all, see WrongKeyGetsNoReply. Getting
         // a 500 with the reader's text here shows that the body's failure is answered first.
         r.body = "{\"a\":[1e999]}";
         set_header(r, "Deskhost-Invoke-Key", "wrong");
       },
       500, "text/plain", nullptr, json_reader_error("{\"a\":[1e999]}")},
      {"a form the quick check leaves to the reader", [](auto& r) { r.body = "\xef\xbb\xbf{}"; },
       200, "application/json", "error", refused},
  };
  // Each row gets its own fixture and request, so nothing one row changes can reach the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeFixture fixture;
    auto request = invoke_post("plugin%3Awindow%7Cset_title");
    // A row written with {} holds an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (c.change) c.change(request);
    auto reply = fixture.send(std::move(request));
    // The checks below dereference the reply. A failure here ends the whole test, so the rows
    // after it do not run.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, c.status);
    const auto* type = header(*reply, "Content-Type");
    if (c.content_type) {
      ASSERT_NE(type, nullptr);
      EXPECT_EQ(*type, c.content_type);
    } else {
      EXPECT_EQ(type, nullptr);
    }
    // This header tells a command's answer from a failure of the scheme itself: in the table the
    // rows with status 405 or 500 and the OPTIONS row expect none, the refusals expect "error".
    const auto* response = header(*reply, "Deskhost-Response");
    if (c.response) {
      ASSERT_NE(response, nullptr);
      EXPECT_EQ(*response, c.response);
    } else {
      EXPECT_EQ(response, nullptr);
    }
    EXPECT_EQ(reply->body, c.body);
    expect_cors(*reply);
  }
}

// A browser sends OPTIONS as a preflight before a cross-origin POST with custom headers such as
// Deskhost-Invoke-Key. Without a matching Access-Control-Allow-Headers in the answer it would not
// send the POST.
TEST(IpcSchemeTest, OptionsAllowsEveryHeader) {
  BridgeFixture fixture;
  auto request = invoke_post("x");
  request.method = "OPTIONS";
  auto reply = fixture.send(std::move(request));
  ASSERT_TRUE(reply && header(*reply, "Access-Control-Allow-Headers"));
  EXPECT_EQ(*header(*reply, "Access-Control-Allow-Headers"), "*");
}

TEST(IpcSchemeTest, GoneWebViewIsReported) {
  BridgeFixture fixture;
  std::optional<platform::HttpResponse> reply;
  // The empty page handle stands for a web view that no longer exists. The request itself is the
  // valid one, so the handle alone causes the 500. The reply is checked right after the call, so
  // the answer has to come before handle_scheme_request returns.
  fixture.bridge.handle_scheme_request({}, invoke_post("plugin%3Awindow%7Cset_title"),
                                       [&](platform::HttpResponse r) { reply = std::move(r); });
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, "failed to acquire webview reference");
  expect_cors(*reply);
}

TEST(IpcSchemeTest, WrongKeyGetsNoReply) {
  BridgeFixture fixture;
  auto request = invoke_post("plugin%3Awindow%7Cset_title");
  // A key that is present and readable but wrong. Unlike a missing or unreadable key, which gets a
  // 500, it is met with silence towards the page and a line on stderr.
  set_header(request, "Deskhost-Invoke-Key", "0123456789abcdefghiJ");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(fixture.send(std::move(request)).has_value());
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  // One line, although the key is compared before the body is read as well.
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
}

// What reaches a command: the application's handler sees every local bare command.
TEST(IpcSchemeTest, RequestFieldsReachTheCommand) {
  // One request and what the handler should see of it. `path` is written as it stands in the URL,
  // percent-encoded, while `command` is the decoded name.
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::pair<std::string, std::string>> extra;  // replaces or adds headers
    std::string body;
    std::string command;
    // Comparing variants also compares which alternative is held, so a body passed on as raw bytes
    // does not match a JSON value, even where the text is the same.
    std::variant<nlohmann::json, Bytes> expected;
  };
  // In the path, %2F becomes a slash, %20 a space, and the part from the question mark on is
  // dropped, so "a%2Fb%20c?q=1" names the command "a/b c". The byte FF is not valid UTF-8 and
  // turns into U+FFFD, the bytes EF BF BD. The raw body is built with an explicit length because
  // it starts with a zero byte, which would otherwise end the string.
  const Case cases[] = {
      {"empty JSON body is an empty object", "greet", {}, "", "greet", nlohmann::json::object()},
      {"JSON body", "greet", {}, R"({"a":[1,2]})", "greet", nlohmann::json{{"a", {1, 2}}}},
      {"JSON with a charset",
       "greet",
       {{"Content-Type", "application/json; charset=utf-8"}},
       "[true]",
       "greet",
       nlohmann::json::array({true})},
      {"raw bytes",
       "greet",
       {{"Content-Type", "application/octet-stream"}},
       std::string("\x00\xff", 2),
       "greet",
       Bytes{0x00, 0xff}},
      {"content type not visible text is raw",
       "greet",
       {{"Content-Type", "application/json\x01"}},
       "{}",
       "greet",
       Bytes{'{', '}'}},
      {"path percent-decoded, query ignored",
       "a%2Fb%20c?q=1",
       {},
       "",
       "a/b c",
       nlohmann::json::object()},
      {"invalid UTF-8 in the path", "%FFx", {}, "", "\xef\xbf\xbdx", nlohmann::json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Invoke> seen;
    BridgeFixture fixture(testing::program_authority(), [&](Invoke& invoke) {
      // Keeps a copy, because the handler gets the invoke by reference and the checks run after
      // the request is finished.
      seen = invoke;
      invoke.respond(JsonText{"\"hi\""});
      return true;
    });
    auto request = invoke_post(c.path, "https://app.velmar.kr", c.body);
    // Applied after invoke_post has filled in its defaults, so the row's value replaces the
    // default Content-Type.
    for (const auto& [name, value] : c.extra) set_header(request, name, value);
    auto reply = fixture.send(std::move(request));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->request.command, c.command);
    EXPECT_EQ(seen->request.body, c.expected);
    // The two ids come from the Deskhost-Callback and Deskhost-Error headers. They differ, so a
    // mix-up of the two would show.
    EXPECT_EQ(seen->request.callback, 11u);
    EXPECT_EQ(seen->request.error, 22u);
    // The Origin header has no path. Parsed as a URL it gets the root path, hence the slash at the
    // end.
    EXPECT_EQ(seen->request.page_url.href(), "https://app.velmar.kr/");
    // Every request header is kept for the command.
    EXPECT_NE(find_header(seen->request.headers, "deskhost-invoke-key"), nullptr);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->body, "\"hi\"");
    EXPECT_EQ(*header(*reply, "Deskhost-Response"), "ok");
  }
}

// Calls the encoder directly, without a bridge. The kind of value decides the form: bytes go out
// unchanged as an octet stream, an ErrorValue as JSON marked "error".
TEST(IpcSchemeTest, ReplyEncodings) {
  auto bytes = scheme_invoke_reply(Bytes{1, 0, 255});
  EXPECT_EQ(bytes.status, 200);
  // The length is given because the second byte is zero and would cut a plain literal short.
  EXPECT_EQ(bytes.body, std::string("\x01\x00\xff", 3));
  EXPECT_EQ(*header(bytes, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(*header(bytes, "Deskhost-Response"), "ok");

  auto error = scheme_invoke_reply(ErrorValue{{{"code", 3}}});
  EXPECT_EQ(error.body, R"({"code":3})");
  EXPECT_EQ(*header(error, "Deskhost-Response"), "error");

  // A value the writer refuses still reaches the error callback, as a description.
  auto unwritable = scheme_invoke_reply(ErrorValue{std::string("\xff")});
  EXPECT_EQ(*header(unwritable, "Deskhost-Response"), "error");
  // The wording of the description is left open. It only has to be a JSON string, so that the page
  // can still parse the body.
  EXPECT_TRUE(nlohmann::json::parse(unwritable.body).is_string());
  expect_cors(unwritable);
}

TEST(IpcSchemeTest, CorsHeadersReplaceExistingOnes) {
  platform::HttpResponse response{200, {{"access-control-allow-origin", "https://x"}}, ""};
  add_scheme_cors_headers(response);
  expect_cors(response);
  // One replaced header and one added make two. Had the lower-case header been left in place there
  // would be three, which the exact-case count in expect_cors would miss.
  EXPECT_EQ(response.headers.size(), 2u);
}

}  // namespace
}  // namespace velmar
