// Which languages the page's text fields are spell-checked in.
#pragma once

#include <string>
#include <vector>

namespace velmar {

// The locale variables that name the user's language, as the process got them
// (empty when unset).
struct LocaleVariables {
  std::string language;  // LANGUAGE: a colon-separated list, most preferred first
  std::string lc_all, lc_messages, lang;
};

// The locale variables of this process.
LocaleVariables process_locale_variables();

struct SpellingLanguages {
  // Dictionary names ("ko_KR", "en_US") to check with, most preferred first;
  // empty: nothing to check with.
  std::vector<std::string> dictionaries;
  // Languages the user works in that no installed dictionary covers.
  std::vector<std::string> missing;
};

// The user's languages (LANGUAGE, else the first of LC_ALL, LC_MESSAGES and
// LANG) plus English, each matched to one of the `installed` dictionary
// names. A Korean locale does not get English added (see spelling.cpp).
SpellingLanguages spelling_languages(const LocaleVariables& locale,
                                     const std::vector<std::string>& installed);

}  // namespace velmar
