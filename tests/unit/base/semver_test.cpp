// Semantic versions: parsing, errors and rendering.
#include "base/semver.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

// Checks that SemVer::parse splits a version into its numbers and identifiers, that to_string
// gives the same text back, and that a refused text yields an exact error message. Parsing returns
// a result that holds either a version or an error, so the tests establish which one it is before
// they read it. The accepting and rejecting tables mirror each other at the limits, such as the
// largest number and leading zeros.
TEST(SemVer, ParsesTheParts) {
  auto v = SemVer::parse("1.0.0-alpha.1+build.5");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 0u);
  EXPECT_EQ(v->patch, 0u);
  // Identifiers are kept as strings, numeric ones too, so "1" is not turned into a number.
  EXPECT_EQ(v->pre_release, (std::vector<std::string>{"alpha", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "5"}));

  auto app = SemVer::parse("0.1.0");
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(*app, (SemVer{0, 1, 0, {}, {}}));
}

TEST(SemVer, RoundTrips) {
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit value; the rejected table holds the
  // number one above it. Build "001" must keep its zeros, and in "x-y-z.--" only the hyphen after
  // the patch number is a separator.
  for (const char* text :
       {"0.1.0", "1.0.0-alpha.1+build.5", "0.0.0", "10.20.30", "1.0.0-0.3.7", "1.0.0-x-y-z.--",
        "1.0.0+001.0x", "1.0.0-alpha+build-2", "18446744073709551615.0.0"}) {
    SCOPED_TRACE(text);
    auto v = SemVer::parse(text);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->to_string(), text);
  }
}

TEST(SemVer, HyphensAfterThePlusBelongToTheBuild) {
  // The build has to be split off at '+' first. Cutting at the first hyphen instead would leave
  // "1.2.3+build" and a pre-release of "7".
  auto v = SemVer::parse("1.2.3+build-7");
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE(v->pre_release.empty());
  EXPECT_EQ(v->build, (std::vector<std::string>{"build-7"}));
}

TEST(SemVer, RejectsWithAReason) {
  // The number of parts is checked before their content: "1..3" has three parts with an empty
  // middle one, while "1.-2.3" is cut at the hyphen to "1.", which has only two.
  const std::pair<std::string, std::string> rows[] = {
      {"01.2.3", "major version has a leading zero"},
      {"1.02.3", "minor version has a leading zero"},
      {"1.2.03", "patch version has a leading zero"},
      {"", "expected three numbers MAJOR.MINOR.PATCH"},
      {"1.2", "expected three numbers MAJOR.MINOR.PATCH"},
      {"1.2.3.4", "expected three numbers MAJOR.MINOR.PATCH"},
      {"1..3", "minor version is empty"},
      {"v1.2.3", "major version \"v1\" is not a number"},
      {" 1.2.3", "major version \" 1\" is not a number"},
      {"1.2.3 ", "patch version \"3 \" is not a number"},
      {"1.-2.3", "expected three numbers MAJOR.MINOR.PATCH"},  // "-2.3" is a pre-release
      {"18446744073709551616.0.0", "major version is too large"},
      {"1.99999999999999999999.0", "minor version is too large"},
      {"1.2.3-", "pre-release has an empty identifier"},
      {"1.2.3-a..b", "pre-release has an empty identifier"},
      {"1.2.3-01", "pre-release identifier \"01\" has a leading zero"},
      {"1.2.3-a.00", "pre-release identifier \"00\" has a leading zero"},
      {"1.2.3-a_b", "pre-release identifier \"a_b\" has a character outside [0-9A-Za-z-]"},
      {"1.2.3+", "build metadata has an empty identifier"},
      {"1.2.3+a+b", "build metadata identifier \"a+b\" has a character outside [0-9A-Za-z-]"},
      {"1.2.3+\xC3\xA9",
       "build metadata identifier \"\xC3\xA9\" has a character outside "
       "[0-9A-Za-z-]"},
  };
  for (const auto& [text, reason] : rows) {
    SCOPED_TRACE(text);
    auto v = SemVer::parse(text);
    // This must stop the test on a success, since the next line reads the error.
    ASSERT_FALSE(v) << "parsed as " << v->to_string();
    EXPECT_EQ(v.error(), "invalid version \"" + text + "\": " + reason);
  }
}

TEST(SemVer, LeadingZerosAreFineInBuildAndAlphanumericIdentifiers) {
  // In "1.2.3--0" the second hyphen belongs to the identifier "-0", which is therefore not
  // numeric. A lone "0" is the number zero, not a leading zero.
  for (const char* text : {"1.2.3+01", "1.2.3-0a", "1.2.3-0", "1.2.3--0"}) {
    SCOPED_TRACE(text);
    auto v = SemVer::parse(text);
    EXPECT_TRUE(v) << v.error();
  }
}

}  // namespace
}  // namespace velmar
