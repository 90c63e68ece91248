// Retry and crash back-off schedules, and the built-in pages they show.
#include "shell/window/recovery.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "shell/window/builtin_page.hpp"
#include "unit/messages_in.hpp"

namespace velmar {
namespace {

using std::chrono::seconds;

// Attempts 0 and 1 both wait a second, then the wait doubles: attempt 6 gives 32 seconds. Attempt
// 7 would give 64 and is held at 60. Attempt 50 shows that a long outage must not overflow the
// doubling.
TEST(OfflineRetry, DelaysGrowToAMinute) {
  const std::pair<unsigned, long> cases[] = {{0, 1000},  {1, 1000},  {2, 2000},  {3, 4000},
                                             {6, 32000}, {7, 60000}, {50, 60000}};
  for (const auto& [attempt, expected] : cases) {
    SCOPED_TRACE(attempt);
    // The bare count is compared, so the delay has to be in milliseconds.
    EXPECT_EQ(offline_retry_delay(attempt).count(), expected);
  }
}

TEST(CrashBackoff, RepeatedCrashesWaitLongerAndShowThePageUntilTheyStop) {
  CrashBackoff backoff;
  // The time is handed to each call, so the test moves this value forward by hand and does not
  // sleep.
  auto now = CrashBackoff::Clock::now();
  const struct {
    long delay_ms;
    // True from the fourth crash in a row, the first one that waits two seconds.
    bool show_page;
  } expected[] = {{0, false},   {500, false}, {1000, false}, {2000, true},
                  {4000, true}, {8000, true}, {8000, true}};
  // Each round is one crash, the wait it earns, the reload and a second of life. The wait starts
  // at 0, then goes from 500 and doubles up to 8000, where the last two rounds stay.
  for (const auto& step : expected) {
    SCOPED_TRACE(step.delay_ms);
    const auto decision = backoff.on_crash(now);
    EXPECT_EQ(decision.delay.count(), step.delay_ms);
    EXPECT_EQ(decision.show_page, step.show_page);
    now += decision.delay;
    // The reload is reported after the delay has passed, because the time the page stays up is
    // counted from here, not from the crash.
    backoff.on_reloaded(now);
    now += seconds(1);  // dies soon after every start
  }
  // A page that stays up for the stable period starts over.
  backoff.on_reloaded(now);
  // Exactly the stable period is already enough: the next crash is treated as the first one and
  // reloads without a wait.
  now += CrashBackoff::kStablePeriod;
  EXPECT_EQ(backoff.on_crash(now).delay.count(), 0);
  backoff.on_reloaded(now);
  // Two seconds of life are too short to start over, so this counts as the second crash in a row
  // and waits 500.
  EXPECT_EQ(backoff.on_crash(now + seconds(2)).delay.count(), 500);
}

// The retry depends on the whole origin. Upper case in the host and an explicit port 443 still
// match; http, port 8443 and a subdomain do not, and those rows offer the way back instead.
TEST(FailurePlan, OnlyTheHostedOriginIsRetriedUnasked) {
  using Page = FailurePlan::Page;
  using platform::LoadFailure;
  const std::optional<std::string> hosted = "https://app.velmar.kr";
  const struct {
    const char* url;
    LoadFailure failure;
    // With no hosted origin given, no address can match it: the data: row is not retried and still
    // offers the way back.
    std::optional<std::string> hosted;
    // False where the shell shows no page of its own, as for a cancelled load.
    bool planned;
    Page page;
    bool retry_by_itself, offer_back;
  } cases[] = {
      {"https://app.velmar.kr/deep/page?q=1", LoadFailure::Network, hosted, true, Page::Offline,
       true, false},
      {"https://APP.velmar.kr:443/", LoadFailure::Network, hosted, true, Page::Offline, true,
       false},
      {"http://app.velmar.kr/", LoadFailure::Network, hosted, true, Page::Offline, false, true},
      {"https://app.velmar.kr:8443/", LoadFailure::Network, hosted, true, Page::Offline, false,
       true},
      {"https://cdn.app.velmar.kr/", LoadFailure::Network, hosted, true, Page::Offline, false,
       true},
      {"https://example.com/", LoadFailure::Network, hosted, true, Page::Offline, false, true},
      {"not a url", LoadFailure::Network, hosted, true, Page::Offline, false, true},
      {"data:text/html,x", LoadFailure::Network, std::nullopt, true, Page::Offline, false, true},
      // A refused certificate waits for the user, the hosted application's too.
      {"https://app.velmar.kr/", LoadFailure::Certificate, hosted, true, Page::Certificate, false,
       false},
      {"https://example.com/", LoadFailure::Certificate, hosted, true, Page::Certificate, false,
       true},
      {"https://app.velmar.kr/", LoadFailure::Cancelled, hosted, false, {}, false, false},
      {"https://app.velmar.kr/", LoadFailure::Other, hosted, false, {}, false, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.url);
    const auto plan = plan_for_failure(row.url, row.failure, row.hosted);
    // An assertion, so that a row with a missing plan stops here before the plan is read below.
    ASSERT_EQ(plan.has_value(), row.planned);
    // Rows that expect no plan end here; their page and flags are not compared.
    if (!plan) continue;
    EXPECT_EQ(plan->page, row.page);
    EXPECT_EQ(plan->retry_by_itself, row.retry_by_itself);
    EXPECT_EQ(plan->offer_back, row.offer_back);
  }
}

TEST(BuiltinPage, AddressesAreEscapedAndOnlyWebAddressesAreLinks) {
  // Holds each character that matters inside a quoted attribute or in text: double quote, angle
  // brackets, single quotes and an ampersand.
  const std::string hostile = "http://127.0.0.1:1/a\"><script>alert(1)</script>/'x'&y";
  const std::string html = builtin_page_html({.page = BuiltinPage::Offline, .url = hostile});
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("\"><script"), std::string::npos);
  // Inside the link the double quote and the angle brackets are percent-encoded as %22, %3E and
  // %3C, so the attribute cannot end early.
  EXPECT_NE(html.find("href=\"http://127.0.0.1:1/a%22%3E%3Cscript%3Ealert(1)%3C/"),
            std::string::npos)
      << html;
  // Single quotes and the ampersand stay part of the address and are escaped for HTML instead. The
  // closing quote in the searched text shows that the attribute ends right after the y.
  EXPECT_NE(html.find("&#39;x&#39;&amp;y\""), std::string::npos);

  // No script of any kind: no retry link for what is not a web address.
  for (const char* other : {"javascript:alert(1)", "data:text/html,<b>x</b>", "not a url"}) {
    SCOPED_TRACE(other);
    const std::string page = builtin_page_html(
        {.page = BuiltinPage::Offline, .url = other, .back_url = "https://app.velmar.kr/"});
    EXPECT_EQ(page.find("id=\"retry\""), std::string::npos);
    // The way back comes from its own field, so it is there even when the failed address cannot be
    // a link.
    EXPECT_NE(page.find("id=\"back\" href=\"https://app.velmar.kr/\""), std::string::npos);
    // Named as text, escaped; never a link.
    EXPECT_EQ(page.find("href=\"javascript"), std::string::npos);
    EXPECT_EQ(page.find("href=\"data"), std::string::npos);
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
  }
  // An address that reads like a placeholder stays text: nothing is filled in twice.
  const std::string braces = builtin_page_html(
      {.page = BuiltinPage::Offline, .url = "x {{buttons}}", .back_url = "https://a.kr/"});
  EXPECT_NE(braces.find("<b>x {{buttons}}</b>"), std::string::npos);
  EXPECT_NE(braces.find("id=\"back\""), std::string::npos);
  // The first and the last match are the same place, so the button occurs once. A second round of
  // filling in would have put the buttons into the address as well.
  EXPECT_EQ(braces.find("id=\"back\""), braces.rfind("id=\"back\""));
}

TEST(BuiltinPage, ButtonsFollowThePlan) {
  const std::string app = "https://app.velmar.kr/";
  // The port is not the default of https, so the page has to name it together with the host.
  const std::string other = "https://example.com:8443/x";
  const struct {
    const char* name;
    BuiltinPageContent content;
    bool retry, back;
    // Null skips the check on the host.
    const char* host;  // named in the text, or nothing
  } cases[] = {
      {"hosted offline", {.page = BuiltinPage::Offline, .url = app}, true, false, nullptr},
      {"foreign offline",
       {.page = BuiltinPage::Offline, .url = other, .back_url = app},
       true,
       true,
       "example.com:8443"},
      {"hosted certificate",
       {.page = BuiltinPage::Certificate, .url = app},
       true,
       false,
       "app.velmar.kr"},
      {"foreign certificate",
       {.page = BuiltinPage::Certificate, .url = other, .back_url = app},
       true,
       true,
       "example.com:8443"},
      {"crashed", {.page = BuiltinPage::Crashed, .url = app}, true, false, nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string html = builtin_page_html(row.content);
    // Both sides are booleans: the link has to be there exactly when the row says so, and with the
    // address unchanged.
    EXPECT_EQ(html.find("id=\"retry\" href=\"" + row.content.url + "\"") != std::string::npos,
              row.retry);
    EXPECT_EQ(html.find("id=\"back\" href=\"" + app + "\"") != std::string::npos, row.back);
    if (row.host) {
      EXPECT_NE(html.find(std::string("<b>") + row.host + "</b>"), std::string::npos);
    }
    // The policy is looked for on each page, whatever its kind: nothing may be loaded unless a
    // later directive allows it.
    EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'"),
              std::string::npos);
  }
  const std::string foreign =
      builtin_page_html({.page = BuiltinPage::Offline, .url = other, .back_url = app});
  EXPECT_NE(foreign.find(">Back</a>"), std::string::npos);
  // Another site is not retried unasked, so its page must not promise that.
  EXPECT_EQ(foreign.find("tries again once it is back"), std::string::npos);
}

TEST(BuiltinPage, CertificateProblemsInWords) {
  using P = platform::CertificateProblems;
  // Each flag gives one sentence for the page and one short name. With no flag set the result is
  // the same as for the other flag, so a refused certificate is not left without a reason.
  const struct {
    P problems;
    std::vector<std::string> english;
    const char* names;
  } cases[] = {
      {P{.unknown_issuer = true}, {"It was issued by an unknown authority."}, "unknown-issuer"},
      {P{.bad_identity = true}, {"It does not belong to this host."}, "bad-identity"},
      {P{.not_yet_valid = true}, {"It is not valid yet."}, "not-yet-valid"},
      {P{.expired = true}, {"It has expired."}, "expired"},
      {P{.revoked = true}, {"It has been revoked."}, "revoked"},
      {P{.insecure = true}, {"It uses an insecure algorithm."}, "insecure-algorithm"},
      {P{.other = true}, {"An error occurred while checking it."}, "error"},
      {P{}, {"An error occurred while checking it."}, "error"},
      {P{.unknown_issuer = true, .bad_identity = true, .expired = true},
       {"It was issued by an unknown authority.", "It does not belong to this host.",
        "It has expired."},
       "unknown-issuer, bad-identity, expired"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.names);
    // The order counts: issuer, then identity, then expiry, however many flags are set.
    EXPECT_EQ(certificate_problem_words(row.problems), row.english);
    EXPECT_EQ(certificate_problem_names(row.problems), row.names);
    const std::string html = builtin_page_html(
        {.page = BuiltinPage::Certificate, .url = "https://a.kr/", .certificate = row.problems});
    // Each problem is a list item of its own, so several of them do not run into one sentence.
    for (const auto& words : row.english)
      EXPECT_NE(html.find("<li>" + words + "</li>"), std::string::npos);
  }
  // Made only after the English rows, as it changes the language of the messages for the rest of
  // this scope.
  MessagesIn korean(kKoreanDesktop);
  MessagesIn::expect_korean(korean);
  EXPECT_EQ(certificate_problem_words(P{.expired = true, .revoked = true}),
            (std::vector<std::string>{"유효 기간이 지났습니다.", "폐기된 인증서입니다."}));
  EXPECT_EQ(certificate_problem_names(P{.expired = true}), "expired");  // the log stays English
}

// One language per page, the one the menus and dialogs speak.
TEST(BuiltinPage, InTheUsersLanguageAloneWithTheIcon) {
  const std::string url = "https://app.velmar.kr/";
  const struct {
    BuiltinPage page;
    const char* korean;
    const char* english;
    const char* button_korean;
    const char* button_english;
  } cases[] = {
      {BuiltinPage::Offline, "연결할 수 없습니다", "Cannot connect", "다시 시도", "Retry"},
      {BuiltinPage::Crashed, "페이지가 예기치 않게 중지되었습니다", "The page stopped unexpectedly",
       "다시 불러오기", "Reload"},
      {BuiltinPage::Certificate, "안전한 연결이 아닙니다", "This connection is not secure",
       "다시 시도", "Retry"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.english);
    for (const bool in_korean : {false, true}) {
      // Empty for the English pass and filled for the Korean one. It ends with each pass, so the
      // next row starts in English again.
      std::optional<MessagesIn> messages;
      if (in_korean) {
        messages.emplace(kKoreanDesktop);
        MessagesIn::expect_korean(*messages);
      }
      const std::string page = builtin_page_html({.page = row.page, .url = url});
      const char* title = in_korean ? row.korean : row.english;
      // The title in the language not chosen, which must not turn up anywhere on the page.
      const char* other = in_korean ? row.english : row.korean;
      EXPECT_NE(page.find(std::string("<title>") + title + "</title>"), std::string::npos);
      EXPECT_NE(page.find(std::string("<h1>") + title + "</h1>"), std::string::npos);
      // The bracket before and the end tag after pin the whole label, not just a part of it.
      EXPECT_NE(page.find(std::string(">") + (in_korean ? row.button_korean : row.button_english) +
                          "</a>"),
                std::string::npos);
      EXPECT_EQ(page.find(other), std::string::npos);
      EXPECT_NE(page.find(in_korean ? "<html lang=\"ko\">" : "<html lang=\"en\">"),
                std::string::npos);
      EXPECT_NE(page.find("<svg"), std::string::npos);
      // The icon is placed inside the HTML, where an XML declaration does not belong and would be
      // read as a comment.
      EXPECT_EQ(page.find("<?xml"), std::string::npos);
      // Double braces left on the page would be a placeholder that was not filled in.
      EXPECT_EQ(page.find("{{"), std::string::npos);
      EXPECT_NE(page.find("\"NanumGothic\""), std::string::npos);  // a font with Hangul
    }
  }
  // The host goes into the translated sentence where the translation puts it.
  MessagesIn korean(kKoreanDesktop);
  // With a way back given, the page names the host. The Korean sentence begins with it, so the
  // host cannot simply be joined to the end of a fixed text.
  const std::string foreign =
      builtin_page_html({.page = BuiltinPage::Offline, .url = "https://a.kr/", .back_url = url});
  EXPECT_NE(foreign.find("<b>a.kr</b>에 연결할 수 없습니다."), std::string::npos);
  EXPECT_NE(foreign.find(">돌아가기</a>"), std::string::npos);
}

}  // namespace
}  // namespace velmar
