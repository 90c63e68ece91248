// Retry and crash back-off schedules, and the built-in pages they show.
#include "shell/window/recovery.hpp"

#include <gtest/gtest.h>

#include "shell/window/builtin_page.hpp"

namespace velmar {
namespace {

using std::chrono::seconds;

TEST(OfflineRetry, DelaysGrowToAMinute) {
  const std::pair<unsigned, long> cases[] = {{0, 1000},  {1, 1000},  {2, 2000},  {3, 4000},
                                             {6, 32000}, {7, 60000}, {50, 60000}};
  for (const auto& [attempt, expected] : cases) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(offline_retry_delay(attempt).count(), expected);
  }
}

TEST(CrashBackoff, RepeatedCrashesWaitLongerAndShowThePageUntilTheyStop) {
  CrashBackoff backoff;
  auto now = CrashBackoff::Clock::now();
  const struct {
    long delay_ms;
    bool show_page;
  } expected[] = {{0, false},   {500, false}, {1000, false}, {2000, true},
                  {4000, true}, {8000, true}, {8000, true}};
  for (const auto& step : expected) {
    SCOPED_TRACE(step.delay_ms);
    const auto decision = backoff.on_crash(now);
    EXPECT_EQ(decision.delay.count(), step.delay_ms);
    EXPECT_EQ(decision.show_page, step.show_page);
    now += decision.delay;
    backoff.on_reloaded(now);
    now += seconds(1);  // dies soon after every start
  }
  // A page that stays up for the stable period starts over.
  backoff.on_reloaded(now);
  now += CrashBackoff::kStablePeriod;
  EXPECT_EQ(backoff.on_crash(now).delay.count(), 0);
  backoff.on_reloaded(now);
  EXPECT_EQ(backoff.on_crash(now + seconds(2)).delay.count(), 500);
}

TEST(BuiltinPage, AddressIsEscapedAndOnlyAWebAddressIsALink) {
  const std::string hostile = "http://127.0.0.1:1/a\"><script>alert(1)</script>/'x'&y";
  const std::string html = builtin_page_html(BuiltinPage::Offline, hostile, true);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("\"><"), std::string::npos);
  EXPECT_NE(html.find("href=\"http://127.0.0.1:1/a%22%3E%3Cscript%3Ealert(1)%3C/"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("&#39;x&#39;&amp;y\""), std::string::npos);

  for (const char* other : {"javascript:alert(1)", "data:text/html,x", "not a url"}) {
    SCOPED_TRACE(other);
    const std::string page = builtin_page_html(BuiltinPage::Crashed, other, true);
    EXPECT_NE(page.find("href=\"javascript:location.reload()\""), std::string::npos);
    EXPECT_EQ(page.find("alert"), std::string::npos);
  }
}

TEST(BuiltinPage, KoreanAloneOrWithEnglishAndTheIcon) {
  const std::string korean =
      builtin_page_html(BuiltinPage::Offline, "https://app.velmar.kr/", true);
  const std::string both = builtin_page_html(BuiltinPage::Offline, "https://app.velmar.kr/", false);
  const std::string crashed =
      builtin_page_html(BuiltinPage::Crashed, "https://app.velmar.kr/", false);
  EXPECT_NE(korean.find("다시 시도"), std::string::npos);
  EXPECT_EQ(korean.find("Retry"), std::string::npos);
  EXPECT_NE(both.find("다시 시도"), std::string::npos);
  EXPECT_NE(both.find("Retry"), std::string::npos);
  EXPECT_NE(crashed.find("The page stopped unexpectedly"), std::string::npos);
  EXPECT_NE(crashed.find("Reload"), std::string::npos);
  for (const std::string* page : {&korean, &both, &crashed}) {
    EXPECT_NE(page->find("<svg"), std::string::npos);
    EXPECT_EQ(page->find("<?xml"), std::string::npos);
    EXPECT_EQ(page->find("{{"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmar
