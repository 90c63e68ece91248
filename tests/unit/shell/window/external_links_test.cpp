// Which addresses go to other programs, and on whose say: the scheme list, the
// frame rule and the one-question-at-a-time rule.
#include "shell/window/external_links.hpp"

#include <gtest/gtest.h>

#include "unit/messages_in.hpp"

namespace velmar {
namespace {

using Kind = ExternalLinks::Decision::Kind;
using Input = platform::FrameInput::Kind;
// The application's own origin, given to ExternalLinks when it is made; a frame below the top
// counts as the application's when its origin is this one.
constexpr const char* kApp = "https://app.velmar.kr";

TEST(SchemeRuleTest, FilesAndSystemPlacesNeverLeaveOthersAskButMailAndPhone) {
  // A program must exist before any scheme can leave: "mailto" is Direct with one and Never
  // without. For schemes that reach files, servers or parts of the system, having a program
  // changes nothing.
  const struct {
    const char* scheme;
    bool has_program;
    SchemeRule rule;
  } cases[] = {
      {"mailto", true, SchemeRule::Direct}, {"tel", true, SchemeRule::Direct},
      {"zoommtg", true, SchemeRule::Ask},   {"steam", true, SchemeRule::Ask},
      {"mailto", false, SchemeRule::Never}, {"zoommtg", false, SchemeRule::Never},
      {"file", true, SchemeRule::Never},    {"smb", true, SchemeRule::Never},
      {"sftp", true, SchemeRule::Never},    {"ssh", true, SchemeRule::Never},
      {"nfs", true, SchemeRule::Never},     {"afp", true, SchemeRule::Never},
      {"dav", true, SchemeRule::Never},     {"davs", true, SchemeRule::Never},
      {"ftp", true, SchemeRule::Never},     {"trash", true, SchemeRule::Never},
      {"recent", true, SchemeRule::Never},  {"computer", true, SchemeRule::Never},
      {"network", true, SchemeRule::Never}, {"burn", true, SchemeRule::Never},
      {"admin", true, SchemeRule::Never},   {"help", true, SchemeRule::Never},
      {"ghelp", true, SchemeRule::Never},   {"man", true, SchemeRule::Never},
      {"info", true, SchemeRule::Never},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + (c.has_program ? " with a program" : " without"));
    EXPECT_EQ(scheme_rule(c.scheme, c.has_program), c.rule);
  }
}

TEST(ShortenAddressTest, CutsAtACharacterWithAnEllipsis) {
  EXPECT_EQ(shorten_address("zoommtg://a", 11), "zoommtg://a");
  EXPECT_EQ(shorten_address("zoommtg://ab", 11), "zoommtg://…");
  // Counted in characters, never cut inside one.
  EXPECT_EQ(shorten_address("x:가나다라", 5), "x:가나…");
  EXPECT_EQ(shorten_address("x:가나다", 5), "x:가나다");
}

// One report from a frame: top frame, a frame of the application, or another site's.
struct Frame {
  bool top;
  const char* origin;
};
// Its origin is deliberately not kApp, so the rows with this frame can pass only because it is the
// top one.
constexpr Frame kTop{true, "https://elsewhere.example"};  // the main frame, whatever its site
constexpr Frame kOwn{false, kApp};
constexpr Frame kForeign{false, "https://ads.example"};

// Feeds frame reports and navigation requests to one ExternalLinks, with a program lookup and a
// clock that the tests control.
class ExternalLinksTest : public ::testing::Test {
 protected:
  void report(Input kind, Frame frame, unsigned long action) {
    links_.on_frame_input({kind, frame.top, frame.origin, action});
  }
  ExternalLinks::Decision decide(const std::string& url, unsigned long action,
                                 bool redirect = false) {
    // The scheme is the text before the first colon, handed over separately from the address.
    const std::string scheme = url.substr(0, url.find(':'));
    return links_.decide({url, action, redirect}, scheme, lookup_, now_);
  }

  ExternalLinks links_{kApp};
  ExternalLinks::ProgramLookup lookup_ = [](const std::string& scheme) {
    // Every scheme but "nothing" has a program, even "smb" and "file", so a refusal of those comes
    // from the scheme rule and not from a missing program.
    return scheme == "nothing" ? std::nullopt : std::optional<std::string>("Program " + scheme);
  };
  // Moved on by hand, so the quiet time can pass without the test waiting for it.
  ExternalLinks::Clock::time_point now_{};
};

TEST_F(ExternalLinksTest, OnlyTheMainFrameAndTheApplicationsFramesSpeakForTheUser) {
  // Reports are played in order before the request is decided. An input must still be open from
  // the main frame or one of the application's: Began, Began, Ended leaves one open and passes,
  // while Began, Ended leaves none. An open input of another site's frame spoils the action, and
  // so does its loss of focus after the input began, until that input has ended and a new one
  // begins.
  const struct {
    const char* name;
    std::vector<std::pair<Input, Frame>> reports;  // of the navigation's own action
    bool redirect;
    bool allowed;
  } cases[] = {
      {"main frame", {{Input::Began, kTop}}, false, true},
      {"application's frame", {{Input::Began, kOwn}}, false, true},
      {"another site's frame", {{Input::Began, kForeign}}, false, false},
      {"another site's frame lost the focus meanwhile",
       {{Input::Began, kTop}, {Input::Focused, kForeign}},
       false,
       false},
      {"the next input after that",
       {{Input::Began, kTop},
        {Input::Focused, kForeign},
        {Input::Ended, kTop},
        {Input::Began, kTop}},
       false,
       true},
      {"another site's frame lost the focus before",
       {{Input::Focused, kForeign}, {Input::Began, kTop}},
       false,
       true},
      {"the main frame lost the focus meanwhile",
       {{Input::Began, kOwn}, {Input::Focused, kTop}},
       false,
       true},
      {"another site's frame still handles an input",
       {{Input::Began, kForeign}, {Input::Began, kTop}},
       false,
       false},
      {"another site's frame handled an input before",
       {{Input::Began, kForeign}, {Input::Ended, kForeign}, {Input::Began, kTop}},
       false,
       true},
      {"after the input was handled", {{Input::Began, kTop}, {Input::Ended, kTop}}, false, false},
      {"one of two inputs still handled",
       {{Input::Began, kTop}, {Input::Began, kTop}, {Input::Ended, kTop}},
       false,
       true},
      {"focus alone", {{Input::Focused, kTop}}, false, false},
      {"no frame reported", {}, false, false},
      {"a server's redirect", {{Input::Began, kTop}}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, so that no open question, used action or quiet time carries over
    // from the row before.
    ExternalLinks links(kApp);
    // An earlier action of another site's frame does not count against this one.
    links.on_frame_input({Input::Began, false, "https://ads.example", 4});
    // All reports of the row carry action 5, the number the request below is made with; the
    // earlier one carried 4.
    for (const auto& [kind, frame] : c.reports)
      links.on_frame_input({kind, frame.top, frame.origin, 5});
    const auto decision = links.decide({"zoommtg://x", 5, c.redirect}, "zoommtg", lookup_, now_);
    // "zoommtg" has a program and is not a direct scheme, so an allowed request ends in a question
    // and never in a launch.
    EXPECT_EQ(decision.kind, c.allowed ? Kind::Ask : Kind::Refuse) << decision.reason;
  }
}

TEST_F(ExternalLinksTest, NeedsTheUsersOwnCurrentAction) {
  report(Input::Began, kTop, 5);
  // Action 0 stands for a request with no user action behind it.
  EXPECT_EQ(decide("mailto:a@example.com", 0).kind, Kind::Refuse);  // a script alone
  EXPECT_EQ(decide("mailto:a@example.com", 4).kind, Kind::Refuse);  // an earlier action's
  now_ += ExternalLinks::kQuietAfterStray;                          // which was a stray request
  // Allowed only because the clock was moved on; without that, the refused request of action 4
  // would still hold this one back.
  EXPECT_EQ(decide("mailto:a@example.com", 5).kind, Kind::Launch);
  EXPECT_EQ(decide("mailto:b@example.com", 5).kind, Kind::Refuse);  // one program per action
  // A new document: nothing of the old one is being handled any more.
  report(Input::Began, kTop, 6);
  // Action 6 has begun and has not ended, so without the new page the request below would be
  // allowed.
  links_.on_page_committed();
  EXPECT_EQ(decide("mailto:a@example.com", 6).kind, Kind::Refuse);
}

TEST_F(ExternalLinksTest, AnUnattributedRequestKeepsOthersRefusedForAWhile) {
  // Started after its input was handled: any frame could have sent it.
  report(Input::Began, kForeign, 3);
  report(Input::Ended, kForeign, 3);
  // The input has ended, so the request cannot be tied to a frame; refusing it starts the quiet
  // time.
  EXPECT_EQ(decide("zoommtg://x", 3).kind, Kind::Refuse);
  report(Input::Began, kTop, 4);
  // The main frame's own action is refused as well, because it falls into the quiet time.
  EXPECT_EQ(decide("zoommtg://x", 4).kind, Kind::Refuse);
  now_ += ExternalLinks::kQuietAfterStray;
  // The same action passes once the full time is over. The end of the period is already outside
  // it, and the earlier refusal did not use the action up.
  EXPECT_EQ(decide("zoommtg://x", 4).kind, Kind::Ask);
}

TEST_F(ExternalLinksTest, SchemesNeverHandedOverAreRefusedEvenFromTheMainFrame) {
  report(Input::Began, kTop, 2);
  for (const char* url :
       {"smb://server/share", "help:gnome-terminal", "file:///etc/passwd", "nothing:at-all"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(decide(url, 2).kind, Kind::Refuse);
  }
  // Still action 2: the four refusals above neither used it up nor started a quiet time.
  EXPECT_EQ(decide("tel:+821012345678", 2).kind, Kind::Launch);
}

TEST_F(ExternalLinksTest, AsksOneQuestionAtATimeNamingTheProgramAndAShortAddress) {
  report(Input::Began, kTop, 1);
  // The address has 27 + 300 = 327 characters, well over what the question shows.
  const std::string url = "zoommtg://example.com/join?" + std::string(300, 'x');
  const auto asked = decide(url, 1);
  ASSERT_EQ(asked.kind, Kind::Ask);
  EXPECT_EQ(asked.question.title, "Open another program");
  EXPECT_EQ(asked.question.message, "Open this address with Program zoommtg?");
  // 119 characters and the ellipsis make 120. The address is plain ASCII, so cutting by bytes
  // equals cutting by characters here.
  EXPECT_EQ(asked.question.detail, url.substr(0, 119) + "…");
  EXPECT_EQ(asked.question.cancel_label, "Cancel");
  EXPECT_EQ(asked.question.accept_label, "Open");

  report(Input::Began, kTop, 2);
  EXPECT_EQ(decide("zoommtg://again", 2).kind, Kind::Refuse);       // dropped while one is open
  EXPECT_EQ(decide("mailto:a@example.com", 2).kind, Kind::Launch);  // no question needed
  // The answer makes room for the next question; without this call the request of action 3 would
  // be refused like the one before.
  links_.on_answered();
  report(Input::Began, kTop, 3);
  EXPECT_EQ(decide("zoommtg://again", 3).kind, Kind::Ask);

  MessagesIn in_korean(kKoreanDesktop);
  MessagesIn::expect_korean(in_korean);
  // A new object, because the last request above has left a question open in links_.
  ExternalLinks korean(kApp);
  korean.on_frame_input({Input::Began, true, kApp, 1});
  const auto question = korean.decide({"zoommtg://x", 1}, "zoommtg", lookup_, now_).question;
  EXPECT_EQ(question.title, "다른 프로그램 열기");
  EXPECT_EQ(question.message, "이 주소를 Program zoommtg(으)로 열까요?");
  EXPECT_EQ(std::make_pair(question.cancel_label, question.accept_label),
            std::make_pair(std::string("취소"), std::string("열기")));
}

}  // namespace
}  // namespace velmar
