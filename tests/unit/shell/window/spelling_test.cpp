// Which dictionaries the page's text fields are checked with.
#include "shell/window/spelling.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

using Names = std::vector<std::string>;

// The languages come from the locale and English is added at the end, unless Korean is the only
// one. A language without a dictionary goes to the missing list instead.
TEST(SpellingLanguages, LocalePlusEnglishAsFarAsInstalled) {
  // Both the bare ko and ko_KR are installed, yet the rows expect ko_KR even when the locale says
  // only ko.
  const Names both{"en_US", "ko", "ko_KR"};
  struct Case {
    const char* name;
    // In the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG; an empty text counts as not set.
    LocaleVariables locale;
    Names installed, dictionaries, missing;
  };
  // In the list row, fr_FR:de:en gives fr_FR, then de_DE although de_AT stands first among the
  // installed ones, then en_US. British English without its own dictionary takes en_US and reports
  // nothing missing.
  const Case cases[] = {
      {"no locale at all: English", {}, both, {"en_US"}, {}},
      {"the C locale names no language", {"", "", "", "C.UTF-8"}, both, {"en_US"}, {}},
      {"German without its dictionary: English, German logged",
       {"", "", "", "de_DE.UTF-8"}, both, {"en_US"}, {"de_DE"}},
      {"German with its dictionary comes first",
       {"", "", "", "de_DE.UTF-8"}, {"de_DE", "en_US"}, {"de_DE", "en_US"}, {}},
      {"British English is English enough",
       {"", "", "", "en_GB.UTF-8"}, {"en_GB", "en_US"}, {"en_GB"}, {}},
      {"British English without its dictionary falls back to American",
       {"", "", "", "en_GB.UTF-8"}, {"en_US"}, {"en_US"}, {}},
      {"Korean alone: English would mask nothing",
       {"", "", "", "ko_KR.UTF-8"}, both, {"ko_KR"}, {}},
      {"Korean without its dictionary: nothing checked, Korean logged",
       {"", "", "", "ko_KR.UTF-8"}, {"en_US"}, {}, {"ko_KR"}},
      {"a bare language finds its country's dictionary",
       {"ko", "", "", ""}, both, {"ko_KR"}, {}},
      {"LANGUAGE is a list, in order", {"fr_FR:de:en", "", "", "ko_KR.UTF-8"},
       {"de_AT", "de_DE", "en_US", "fr_FR"}, {"fr_FR", "de_DE", "en_US"}, {}},
      {"LANGUAGE before LC_ALL", {"de_DE", "fr_FR.UTF-8", "", ""},
       {"de_DE", "fr_FR", "en_US"}, {"de_DE", "en_US"}, {}},
      {"LC_ALL before LC_MESSAGES and LANG", {"", "fr_FR.UTF-8", "de_DE", "ko_KR"},
       {"de_DE", "fr_FR", "en_US", "ko_KR"}, {"fr_FR", "en_US"}, {}},
      {"LC_MESSAGES before LANG", {"", "", "de_DE@euro", "ko_KR"},
       {"de_DE", "en_US", "ko_KR"}, {"de_DE", "en_US"}, {}},
      {"the first one set decides even when it names none", {"", "C", "de_DE", ""},
       {"de_DE", "en_US"}, {"en_US"}, {}},
      {"no dictionary installed: nothing, English logged", {}, {}, {}, {"en"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpellingLanguages chosen = spelling_languages(c.locale, c.installed);
    // Compared as lists, so the order of the dictionaries counts too.
    EXPECT_EQ(chosen.dictionaries, c.dictionaries);
    EXPECT_EQ(chosen.missing, c.missing);
  }
}

}  // namespace
}  // namespace velmar
