#include "shell/home_folder.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(HomeFolder, HomeIsUsedOnlyWhenItIsAnAbsoluteExistingFolder) {
  // Only /home/u exists for this test, yet /srv/u is still chosen in the fallback rows: the
  // account's folder has to be absolute but is not checked for existence.
  const auto is_directory = [](const std::string& path) { return path == "/home/u"; };
  const struct {
    const char* what;
    const char* variable;
    std::optional<std::string> account;
    const char* home;
    const char* warning;  // a part of it; "" for none
  } cases[] = {
      {"fine", "/home/u", "/srv/u", "", ""},
      {"relative", "relative/dir", "/srv/u", "/srv/u",
       "HOME \"relative/dir\" is not an absolute path; using the account's home folder /srv/u"},
      {"dot", ".", "/srv/u", "/srv/u", "is not an absolute path"},
      {"empty", "", "/srv/u", "/srv/u", "is not an absolute path"},
      {"missing", "/gone", "/srv/u", "/srv/u",
       "HOME \"/gone\" is not an existing folder; using the account's home folder /srv/u"},
      {"unset", nullptr, "/srv/u", "/srv/u", "HOME is not set; using"},
      {"no account", "relative", std::nullopt, "", "the password database names no home folder"},
      {"relative account", "relative", "srv/u", "", "the password database names no home folder"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    // Set by the callback, so that the test can tell whether the account was looked up at all.
    bool asked = false;
    const auto choice = choose_home(row.variable, is_directory, [&] {
      asked = true;
      return row.account;
    });
    EXPECT_EQ(choice.home, row.home);
    if (*row.warning) {
      EXPECT_NE(choice.warning.find(row.warning), std::string::npos) << choice.warning;
    } else {
      EXPECT_EQ(choice.warning, "");
      EXPECT_FALSE(asked);  // a sound HOME needs no look-up
    }
  }
}

}  // namespace
}  // namespace velmar
