// The shell's own pages, shown in the web view in place of a page that could
// not be shown: the offline page and the page after repeated crashes.
#pragma once

#include <string>
#include <string_view>

namespace velmar {

enum class BuiltinPage {
  Offline,  // the main page failed to load for network reasons; button: Retry
  Crashed,  // the page's content process keeps ending; button: Reload
};

// The page in Korean, followed by English unless `korean_locale`. Its button
// goes to `url` (the page that could not be shown) when that is an http(s)
// address; the address is escaped, never pasted.
std::string builtin_page_html(BuiltinPage page, std::string_view url, bool korean_locale);

// True when the user's message locale (LC_ALL, LC_MESSAGES or LANG, the first
// one set) is Korean.
bool korean_locale_from_environment();

}  // namespace velmar
