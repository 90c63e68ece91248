// A test's view of the shell in a language: the environment variables a user
// sets, the locale set from them as the toolkit sets it at start-up, and the
// build tree's catalogues. Restores the environment and the "C" locale after.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "base/i18n.hpp"

namespace velmar {

class MessagesIn {
 public:
  // Variables not named are unset.
  explicit MessagesIn(const std::map<std::string, std::string>& environment) {
    for (const char* name : kNames) {
      if (const char* old = std::getenv(name)) saved_[name] = old;
      const auto value = environment.find(name);
      if (value == environment.end())
        unsetenv(name);
      else
        setenv(name, value->second.c_str(), 1);
    }
    set_ = std::setlocale(LC_ALL, "") != nullptr;
    // Set by the test runner (tests/CMakeLists.txt) to the build tree's catalogues.
    const char* folder = std::getenv("VELMAR_TEST_LOCALE_FOLDER");
    bind_translations(folder ? folder : "");
  }
  ~MessagesIn() {
    for (const char* name : kNames) {
      if (const auto old = saved_.find(name); old != saved_.end())
        setenv(name, old->second.c_str(), 1);
      else
        unsetenv(name);
    }
    std::setlocale(LC_ALL, "C");
  }
  MessagesIn(const MessagesIn&) = delete;
  MessagesIn& operator=(const MessagesIn&) = delete;

  // Whether the C library knew the locale the environment names.
  bool locale_set() const { return set_; }

  // What a Korean desktop sets; fails the test when the locale is missing.
  static void expect_korean(const MessagesIn& messages) {
    ASSERT_NE(std::getenv("VELMAR_TEST_LOCALE_FOLDER"), nullptr)
        << "run the test through ctest, which names the build tree's catalogues";
    ASSERT_TRUE(messages.locale_set())
        << "the ko_KR.UTF-8 locale is not generated (scripts/setup.sh generates it)";
  }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved_;
  bool set_ = false;
};

inline const std::map<std::string, std::string> kKoreanDesktop = {{"LANGUAGE", "ko"},
                                                                  {"LANG", "ko_KR.UTF-8"}};

}  // namespace velmar
