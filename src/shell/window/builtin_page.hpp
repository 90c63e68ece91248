// The shell's own pages, shown in the web view in place of a page that could
// not be shown: the offline page, the page after repeated crashes and the
// page for a refused certificate. They hold no script: their buttons are
// plain links, which give the page nothing another page could not do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace velmar {

enum class BuiltinPage {
  Offline,      // the main page failed to load for network reasons; button: Retry
  Crashed,      // the page's content process keeps ending; button: Reload
  Certificate,  // the server's certificate was refused; button: Retry
};

struct BuiltinPageContent {
  BuiltinPage page = BuiltinPage::Offline;
  std::string url{};  // the page that could not be shown; Retry and Reload load it
  // The hosted application's address: when set, a "Back" button loads it and
  // the text names the host that could not be reached.
  std::string back_url{};
  platform::CertificateProblems certificate{};  // for BuiltinPage::Certificate
};

// The page in the user's language. Addresses are escaped, never pasted, and
// only web addresses become links.
std::string builtin_page_html(const BuiltinPageContent& content);

// Each problem of a refused certificate in words, in the order the page lists
// them; an empty set reads as an unspecified error.
std::vector<std::string> certificate_problem_words(const platform::CertificateProblems& problems);
// The same as short names for the log: "unknown-issuer, expired".
std::string certificate_problem_names(const platform::CertificateProblems& problems);

}  // namespace velmar
