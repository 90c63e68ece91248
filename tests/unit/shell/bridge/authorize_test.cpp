// Command authorization: address parsing, origin classification and the
// decision, as (request -> what the page receives) tables.
#include "shell/bridge/authorize.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bridge_fixture.hpp"
#include "shell/commands/channel_family.hpp"

namespace velmar {
namespace {

// Follows a command from its address text to the reply. An address splits into family and command,
// the page's address is classed as local or remote, and the decision combines both with the invoke
// key and the granted commands. Decision wires an authorizer to small recording handlers, so a
// test can see the reply as well as which handler ran. A missing grant is reported before a
// missing family or command, which is why the same unknown name can give either text depending on
// the authority used.
TEST(CommandAddressTest, Parsing) {
  const struct {
    const char* address;
    bool is_family;
    const char* family;
    const char* command;
  } cases[] = {
      {"plugin:window|set_title", true, "window", "set_title"},
      {"plugin:window", true, "window", ""},
      {"plugin:", true, "", ""},
      {"plugin:|x", true, "", "x"},
      {"plugin:window|set_title|more|and more", true, "window", "set_title"},
      {"plugin:window||x", true, "window", ""},
      {"plugin", false, "", "plugin"},
      {"Plugin:window|set_title", false, "", "Plugin:window|set_title"},
      {" plugin:window|x", false, "", " plugin:window|x"},
      {"", false, "", ""},
  };
  // The prefix match is exact, including case and leading spaces; without it the whole text is the
  // command and the family stays empty. After the prefix, the first '|' ends the family and the
  // next one ends the command, so "window||x" has an empty command and the x is dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto parsed = parse_command_address(c.address);
    EXPECT_EQ(parsed.is_family, c.is_family);
    EXPECT_EQ(parsed.family, c.family);
    EXPECT_EQ(parsed.command, c.command);
  }
}

TEST(OriginTest, Classification) {
  const Url hosted = *Url::parse("https://app.velmar.kr/");
  // An explicit port that is not the scheme's default takes part in the match: the same host with
  // no port, or with 8767, is remote.
  const Url with_port = *Url::parse("http://127.0.0.1:8766/start");
  const Url opaque = *Url::parse("mailto:team@velmar.kr");  // cannot serve as a base
  const struct {
    const char* page;
    // Refers to the addresses declared above rather than copying them, so they must stay in scope
    // as long as the table.
    const Url& content;
    std::vector<std::string> schemes;
    bool local;
  } cases[] = {
      {"https://app.velmar.kr/", hosted, {}, true},
      {"https://app.velmar.kr/deep/path?q=1#top", hosted, {}, true},
      {"https://app.velmar.kr:443/", hosted, {}, true},
      {"https://APP.velmar.kr/", hosted, {}, true},
      {"https://app.velmar.kr:8443/", hosted, {}, false},
      {"http://app.velmar.kr/", hosted, {}, false},
      {"https://other.velmar.kr/", hosted, {}, false},
      {"deskhost://localhost/", hosted, {}, true},
      {"deskhost://localhost:1234/x", hosted, {}, true},
      {"deskhost://other/", hosted, {}, false},
      {"deskhost:localhost", hosted, {}, false},
      {"http://127.0.0.1:8766/", with_port, {}, true},
      {"http://127.0.0.1/", with_port, {}, false},
      {"http://127.0.0.1:8767/", with_port, {}, false},
      {"mailto:team@velmar.kr", opaque, {}, false},
      {"app://whatever/", hosted, {"app"}, true},
      {"App://whatever/", hosted, {"app"}, true},  // schemes parse lower-case
      {"apps://whatever/", hosted, {"app"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const auto page = Url::parse(c.page);
    ASSERT_TRUE(page.has_value());
    const auto origin = classify_origin(*page, c.content, c.schemes);
    EXPECT_EQ(origin.is_local(), c.local);
    if (!c.local) {
      // A remote origin carries the page's address, and the null check must be fatal because the
      // next line dereferences it.
      ASSERT_NE(origin.page_url(), nullptr);
      EXPECT_EQ(origin.page_url()->href(), page->href());
    }
  }
}

// Runs the decision with a registry of test families and an application
// handler that knows only "known".
struct Decision {
  // The families are added after the authorizer has been built from the registry, so it has to see
  // later additions; a snapshot taken at construction would miss them. The handlers capture this,
  // so a Decision must not be copied or moved while they are in use.
  explicit Decision(std::shared_ptr<const CommandAuthority> authority,
                    std::string content = testing::kHosted)
      : authorizer({std::move(authority), std::move(content), testing::kKey, {}}, families,
                   [this](Invoke& invoke) {
                     // Returning false without responding means the command is unknown, and the
                     // authorizer then sends the "not found" reply. Responding here as well would
                     // answer twice.
                     if (invoke.command_name != "known") return false;
                     dispatched = "app:" + invoke.command_name;
                     invoke.respond(JsonText{"null"});
                     return true;
                   }) {
    // This family exists but declines whatever it is asked, which separates a missing command from
    // a missing family.
    families.add({"path", [](Invoke&) { return false; }, std::nullopt});
    families.add({"window",
                  [this](Invoke& invoke) {
                    dispatched = "window:" + invoke.command_name;
                    // Records how many grants came with the invoke, for the test that checks what
                    // a handler receives.
                    grants = invoke.grants.size();
                    invoke.respond(JsonText{"null"});
                    return true;
                  },
                  std::nullopt});
    ChannelDataQueue* queue = &channel_data;
    families.add(channel_family(*queue));
  }

  // The refusal text, "" when a command ran, "<none>" when nothing was sent.
  std::string run(const std::string& command, const std::string& page,
                  const std::string& window = "main", const std::string& key = testing::kKey) {
    // The window label is what grants are matched against, so tests vary it to narrow a grant.
    testing::RecordingPage view(window, "main");
    InvokeRequest request;
    request.command = command;
    request.page_url = *Url::parse(page);
    request.invoke_key = key;
    request.body = nlohmann::json::object();
    // Stays in place when the callback does not run, which tells a dropped request from a command
    // that ran and gave "".
    std::string result = "<none>";
    // Cleared so that a run without a refusal cannot show the kind left by an earlier one.
    kind.reset();
    // The callback writes to locals by reference, so the reply has to arrive before this call
    // returns. A handler that kept it for later would write to a dead stack frame.
    authorizer.authorize_and_dispatch(std::move(request), view.handle, [&](InvokeReply reply) {
      if (const auto* error = std::get_if<ErrorValue>(&reply)) {
        // Refusals are JSON strings; get would throw if the error held another JSON type.
        result = error->value.get<std::string>();
        kind = error->kind;
      } else {
        result = "";
      }
    });
    return result;
  }

  // Declared before the authorizer because members are built in this order and the authorizer's
  // initializer uses the registry. Destruction runs in reverse, so the registry and the queue
  // outlive the authorizer.
  FamilyRegistry families;
  ChannelDataQueue channel_data;
  InvokeAuthorizer authorizer;
  std::string dispatched;
  std::size_t grants = 0;
  std::optional<ErrorKind> kind;  // of the last refusal
};

struct DecisionCase {
  const char* command;
  const char* page;
  std::string outcome;
};

// All rows share one Decision, so what its handlers recorded carries over from row to row and is
// there to check afterwards.
void check(Decision& decision, const std::vector<DecisionCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + c.page);
    EXPECT_EQ(decision.run(c.command, c.page), c.outcome);
  }
}

TEST(DecisionTest, UnderTheProgramGrant) {
  Decision decision(testing::program_authority());
  const char* hosted = "https://app.velmar.kr/app";
  // Differs from the hosted address in its port alone, which is enough to make the page remote.
  const char* other = "https://app.velmar.kr:8443/";
  check(
      decision,
      {
          {"plugin:window|set_title", hosted, "Command plugin:window|set_title not allowed by ACL"},
          {"plugin:window|start_dragging", hosted,
           "Command plugin:window|start_dragging not allowed by ACL"},
          {"plugin:app|version", hosted, "Command plugin:app|version not allowed by ACL"},
          {"plugin:event|listen", hosted, "Command plugin:event|listen not allowed by ACL"},
          {"plugin:webview|print", "deskhost://localhost/",
           "Command plugin:webview|print not allowed by ACL"},
          // The grant is consulted before the family is looked up.
          {"plugin:tray|new", hosted, "Command plugin:tray|new not allowed by ACL"},
          {"plugin:nosuch|x", other, "Command plugin:nosuch|x not allowed by ACL"},
          {"plugin:window", hosted, "Command plugin:window not allowed by ACL"},
          {"plugin:", hosted, "Command plugin: not allowed by ACL"},
          {"plugin:window|set_title|x", hosted,
           "Command plugin:window|set_title|x not allowed by ACL"},
          // Bare application commands: local pages reach the handler.
          {"greet", hosted, "Command greet not found"},
          {"plugin", hosted, "Command plugin not found"},
          {"Plugin:window|set_title", hosted, "Command Plugin:window|set_title not found"},
          {"known", hosted, ""},
          {"greet", "https://app.velmar.kr:443/x?y#z", "Command greet not found"},
          {"greet", "deskhost://localhost/index.html", "Command greet not found"},
          {"greet", other, "Command greet not allowed by ACL"},
          {"known", other, "Command known not allowed by ACL"},
          {"greet", "http://app.velmar.kr/", "Command greet not allowed by ACL"},
          {"greet", "deskhost://elsewhere/", "Command greet not allowed by ACL"},
          // Only the exact fetch address is exempt from the grant.
          {"plugin:__DESKHOST_CHANNEL__|fetch", hosted, "missing channel id header"},
          {"plugin:__DESKHOST_CHANNEL__|fetch", other, "missing channel id header"},
          {"plugin:__DESKHOST_CHANNEL__|fetch|x", hosted,
           "Command plugin:__DESKHOST_CHANNEL__|fetch|x not allowed by ACL"},
          {"plugin:__DESKHOST_CHANNEL__|other", hosted,
           "Command plugin:__DESKHOST_CHANNEL__|other not allowed by ACL"},
      });
  // Holds the last command that reached a recording handler. The rows after "known" are refused,
  // not found or answered by the channel family, and leave it as it was.
  EXPECT_EQ(decision.dispatched, "app:known");
}

TEST(DecisionTest, ContentAddressThatIsNotAUrlFallsBackToLocalContent) {
  Decision decision(testing::program_authority(), "");
  // With no usable content address the deskhost page is still local, so its command reaches the
  // handler and is merely not found. The web page is now remote and is refused before that.
  check(decision, {{"greet", "deskhost://localhost/", "Command greet not found"},
                   {"greet", "https://app.velmar.kr/", "Command greet not allowed by ACL"}});
}

TEST(DecisionTest, AfterAGrantPasses) {
  Decision decision(
      testing::authority_allowing({"plugin:nosuch|cmd", "plugin:path|join",
                                   "plugin:window|set_title|more", "plugin:window", "greet"}));
  const char* hosted = "https://app.velmar.kr/";
  check(decision, {
                      {"plugin:nosuch|cmd", hosted, "plugin nosuch not found"},
                      // The command name, not the address, names what is missing.
                      {"plugin:path|join", hosted, "Command join not found"},
                      {"plugin:window", hosted, ""},
                  });
  EXPECT_EQ(decision.dispatched, "window:");
  // The whole address is looked up; pieces after a second '|' do not reach the family.
  EXPECT_EQ(decision.run("plugin:window|set_title|more", hosted), "");
  // The grant was matched on the full address with "|more", yet the handler receives the parsed
  // command without it.
  EXPECT_EQ(decision.dispatched, "window:set_title");
  // The authority allows five addresses, but the handler is given just the one grant that matched
  // this command.
  EXPECT_EQ(decision.grants, 1u);
  // A grant for the longer address does not cover the shorter one, although both parse to the same
  // family and command.
  EXPECT_EQ(decision.run("plugin:window|set_title", hosted),
            "Command plugin:window|set_title not allowed by ACL");
}

// The host tells a refusal from a missing command by kind, not by wording.
TEST(DecisionTest, RefusalsAndMissingCommandsDifferInKind) {
  // NotFound can arise in three places, and the table reaches each: no family "nosuch", the path
  // family declining "join", and the application handler declining "greet".
  Decision decision(testing::authority_allowing({"plugin:nosuch|cmd", "plugin:path|join"}));
  const struct {
    const char* command;
    ErrorKind kind;
  } cases[] = {
      {"plugin:window|set_title", ErrorKind::Refused},
      {"plugin:nosuch|cmd", ErrorKind::NotFound},
      {"plugin:path|join", ErrorKind::NotFound},
      {"greet", ErrorKind::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    decision.run(c.command, testing::kHosted);
    EXPECT_EQ(decision.kind, c.kind);
  }
}

TEST(DecisionTest, WindowLabelNarrowsTheGrant) {
  // In a window pattern '?' stands for one character, so "ma?n" matches "main" and not "second".
  Decision decision(testing::authority_allowing({"plugin:window|title"}, {"ma?n"}));
  EXPECT_EQ(decision.run("plugin:window|title", testing::kHosted, "main"), "");
  EXPECT_EQ(decision.run("plugin:window|title", testing::kHosted, "second"),
            "Command plugin:window|title not allowed by ACL");
}

TEST(DecisionTest, AppAclMakesLocalApplicationCommandsNeedAGrant) {
  // The last argument turns on grants for application commands. Without it a local "greet" would
  // get as far as the handler and be reported as not found; here it is refused first.
  Decision decision(testing::authority_allowing({"known"}, {"*"}, true));
  EXPECT_EQ(decision.run("known", testing::kHosted), "");
  EXPECT_EQ(decision.run("greet", testing::kHosted), "Command greet not allowed by ACL");
}

TEST(DecisionTest, WrongKeyIsDroppedWithOneLineThatShowsNoKey) {
  Decision decision(testing::program_authority());
  // Near misses in content and length: empty, a capital at the end, one character short, one too
  // many, and a NUL as the last byte. The explicit length of 20 keeps that NUL in the string;
  // without it the text would end there and equal the third entry.
  const std::string keys[] = {"", "0123456789abcdefghiJ", "0123456789abcdefghi",
                              "0123456789abcdefghijk", std::string("0123456789abcdefghi\0", 20)};
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    ::testing::internal::CaptureStderr();
    // A wrong key gets no reply at all, not even a refusal, although "known" would run for this
    // page with the right one.
    EXPECT_EQ(decision.run("known", testing::kHosted, "main", key), "<none>");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Counting newlines proves exactly one line was logged; no line and a repeated line both fail.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The non-empty keys above start with these digits, so finding them would mean the log line
    // quoted the key.
    EXPECT_EQ(err.find("0123456789"), std::string::npos) << err;
  }
  // The handler records a command before it responds, so an empty value proves it was not entered
  // and the reply was not just lost.
  EXPECT_EQ(decision.dispatched, "");
}

TEST(DecisionTest, ConcurrentInvokesEachGetOneReply) {
  Decision decision(testing::program_authority());
  testing::RecordingPage view;
  // Atomic because callbacks on four threads add to it.
  std::atomic<int> replies{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        InvokeRequest request;
        // Both commands end without writing to Decision's plain members: the window command is
        // refused and the handler returns false for "greet" before it records anything. Using
        // "known" here would make the threads race on dispatched.
        request.command = i % 2 ? "plugin:window|set_title" : "greet";
        request.page_url = *Url::parse(testing::kHosted);
        request.invoke_key = testing::kKey;
        decision.authorizer.authorize_and_dispatch(std::move(request), view.handle,
                                                   [&](InvokeReply) { ++replies; });
      }
    });
  }
  // Joining first makes the count final: 4 threads * 250 requests = 1000. A lost reply would leave
  // it lower and a double one would push it higher.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(replies.load(), 1000);
}

}  // namespace
}  // namespace velmar
