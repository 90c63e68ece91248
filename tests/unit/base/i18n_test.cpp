// Which language the shell's words come in, and where its catalogues are found.
#include "base/i18n.hpp"

#include <gtest/gtest.h>

#include <set>

#include "unit/messages_in.hpp"

namespace velmar {
namespace {

// Checks how the environment selects the message language, how texts are looked up and filled in,
// and how the catalogue folder is found. The language and lookup tests set up a MessagesIn from an
// environment map before they call tr. The folder test needs no environment: it passes
// translation_folder a predicate over a set of paths, so no real folder has to exist.
TEST(Translations, LanguageComesFromTheEnvironment) {
  // LANGUAGE is a list tried in order: in "ja:ko_KR:en" ja has no catalogue, and ko_KR is served
  // by "ko" before en gets a turn. A set LANGUAGE also replaces LANG rather than adding to it, so
  // "ja" alone ends in English even on a Korean LANG.
  const struct {
    const char* why;
    std::map<std::string, std::string> environment;
    const char* file;  // the File menu's title
    const char* language;
  } cases[] = {
      {"a Korean desktop", {{"LANGUAGE", "ko"}, {"LANG", "ko_KR.UTF-8"}}, "파일(&F)", "ko"},
      {"LANG alone", {{"LANG", "ko_KR.UTF-8"}}, "파일(&F)", "ko"},
      {"LC_MESSAGES over LANG",
       {{"LC_MESSAGES", "ko_KR.UTF-8"}, {"LANG", "C.UTF-8"}},
       "파일(&F)",
       "ko"},
      {"LC_ALL over LC_MESSAGES",
       {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}},
       "&File",
       "en"},
      {"LANGUAGE over LANG", {{"LANGUAGE", "en"}, {"LANG", "ko_KR.UTF-8"}}, "&File", "en"},
      {"the first language with a catalogue",
       {{"LANGUAGE", "ja:ko_KR:en"}, {"LANG", "ko_KR.UTF-8"}},
       "파일(&F)",
       "ko"},
      {"no language with a catalogue",
       {{"LANGUAGE", "ja"}, {"LANG", "ko_KR.UTF-8"}},
       "&File",
       "en"},
      {"LANGUAGE over the UTF-8 C locale",
       {{"LANGUAGE", "ko"}, {"LANG", "C.UTF-8"}},
       "파일(&F)",
       "ko"},
      // The plain C locale means untranslated, whatever LANGUAGE says.
      {"the C locale", {{"LANGUAGE", "ko"}, {"LC_ALL", "C"}}, "&File", "en"},
      {"nothing set", {}, "&File", "en"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    MessagesIn messages(row.environment);
    // This goes by LANG alone, so the rows that expect English over a Korean LANG take it too,
    // while the row with Korean only in LC_MESSAGES does not.
    if (row.environment.contains("LANG") && row.environment.at("LANG").starts_with("ko")) {
      MessagesIn::expect_korean(messages);
    }
    EXPECT_STREQ(tr("&File"), row.file);
    EXPECT_EQ(message_language(), row.language);
  }
}

TEST(Translations, UnmarkedAndEmptyTextsPassThrough) {
  MessagesIn korean(kKoreanDesktop);
  MessagesIn::expect_korean(korean);
  EXPECT_STREQ(tr("no catalogue has this"), "no catalogue has this");
  EXPECT_STREQ(tr(""), "");  // not the catalogue's header
  // The lookup must come before the filling: the catalogue knows "Quit {}", not "Quit velmar". The
  // Korean text also moves the placeholder to the front.
  EXPECT_EQ(fill_in(tr("Quit {}"), "velmar"), "velmar 종료");
  // One value fills one placeholder, the first; later ones stay as they are.
  EXPECT_EQ(fill_in("{} and {}", "a"), "a and {}");
  EXPECT_EQ(fill_in("none", "a"), "none");
}

TEST(Translations, CatalogueFolderAboveTheProgram) {
  // The search climbs from the program's folder and the nearest match wins. From
  // /b/tests/e2e/bridge the third step up is /b, so /b/share/locale is found; from
  // /b/tests/unit/shell/window the third step only reaches /b/tests, and the fallback is returned.
  // An empty program folder goes straight to the fallback, even though /share/locale is in the
  // set.
  const struct {
    const char* program_folder;
    std::set<std::string> folders;
    const char* expected;
  } cases[] = {
      {"/usr/bin", {"/usr/share/locale"}, "/usr/share/locale"},
      {"/opt/velmar/bin",
       {"/opt/velmar/share/locale", "/usr/share/locale"},
       "/opt/velmar/share/locale"},
      // The build tree: the product in src/, test programs deeper.
      {"/b/src", {"/b/share/locale"}, "/b/share/locale"},
      {"/b/tests/e2e/bridge", {"/b/share/locale"}, "/b/share/locale"},
      {"/b/tests/e2e/bridge",
       {"/b/tests/share/locale", "/b/share/locale"},
       "/b/tests/share/locale"},
      // Not more than three folders up; then the install prefix's.
      {"/b/tests/unit/shell/window", {"/b/share/locale"}, "/installed"},
      {"", {"/share/locale"}, "/installed"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.program_folder);
    EXPECT_EQ(
        translation_folder(row.program_folder, "/installed",
                           [&](const std::string& path) { return row.folders.contains(path); }),
        row.expected);
  }
}

}  // namespace
}  // namespace velmar
