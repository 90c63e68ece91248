#include "shell/window/spelling.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace velmar {
namespace {

// "ko_KR.UTF-8@euro" → "ko_KR"; "C" and "POSIX" name no language.
std::string locale_language(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return {};
  return std::string(locale);
}

std::string base_language(std::string_view tag) {
  return std::string(tag.substr(0, tag.find_first_of("_-")));
}

// The installed dictionary for `wanted`: the same name ("en_GB"), else one of
// the same language, a country's before a bare one and American for English
// ("ko" → "ko_KR"; "en_GB" → "en_US" when only that is there).
std::string find_dictionary(const std::string& wanted,
                            const std::vector<std::string>& installed) {
  std::string normalized = wanted;
  std::replace(normalized.begin(), normalized.end(), '-', '_');
  const std::string base = base_language(normalized);
  auto has = [&installed](const std::string& name) {
    return std::ranges::find(installed, name) != installed.end();
  };
  if (normalized != base && has(normalized)) return normalized;
  if (base == "en" && has("en_US")) return "en_US";
  std::string home = base + "_" + base;  // "de" → "de_DE", where the language is at home
  std::ranges::transform(home, home.begin(), [](unsigned char c) { return std::toupper(c); });
  home.replace(0, base.size(), base);
  if (has(home)) return home;
  for (const std::string& name : installed)
    if (name != base && base_language(name) == base) return name;
  return has(base) ? base : std::string();
}

}  // namespace

LocaleVariables process_locale_variables() {
  auto read = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  return {read("LANGUAGE"), read("LC_ALL"), read("LC_MESSAGES"), read("LANG")};
}

SpellingLanguages spelling_languages(const LocaleVariables& locale,
                                     const std::vector<std::string>& installed) {
  std::vector<std::string> wanted;
  for (std::string_view rest = locale.language; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    if (std::string name = locale_language(rest.substr(0, colon)); !name.empty())
      wanted.push_back(name);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  if (wanted.empty()) {
    for (const std::string* variable : {&locale.lc_all, &locale.lc_messages, &locale.lang}) {
      if (variable->empty()) continue;
      if (std::string name = locale_language(*variable); !name.empty()) wanted.push_back(name);
      break;  // the first one set decides, even when it names no language ("C")
    }
  }
  // WebKit marks a word only when every dictionary in use rejects it, and the
  // Korean dictionary accepts every word written in Latin letters: beside it an
  // English dictionary would never mark anything, so a Korean user's fields
  // are checked in Korean alone.
  auto speaks = [&wanted](std::string_view language) {
    return std::ranges::any_of(
        wanted, [language](const std::string& name) { return base_language(name) == language; });
  };
  if (!speaks("ko") && !speaks("en")) wanted.push_back("en");

  SpellingLanguages result;
  for (const std::string& name : wanted) {
    const std::string found = find_dictionary(name, installed);
    if (found.empty()) {
      if (std::ranges::find(result.missing, name) == result.missing.end())
        result.missing.push_back(name);
    } else if (std::ranges::find(result.dictionaries, found) == result.dictionaries.end()) {
      result.dictionaries.push_back(found);
    }
  }
  return result;
}

}  // namespace velmar
