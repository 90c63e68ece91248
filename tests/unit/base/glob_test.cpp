// Label glob matching.
#include "base/glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmar {
namespace {

// Checks glob_match against tables of pattern, text and expected verdict, grouped by the syntax
// they exercise, from plain literals to malformed UTF-8. Each test builds its own table and hands
// it to check_rows, which compares the rows one by one. The tests share no state, so a row can be
// added to one table without touching the others.
struct Row {
  std::string pattern;
  std::string text;
  bool matches;
};

// N is deduced from the array reference, so a table can grow without a length to keep in step.
template <std::size_t N>
void check_rows(const Row (&rows)[N]) {
  for (const auto& row : rows) {
    // PrintToString quotes the strings and escapes bytes such as \xFF, which keeps the trace
    // readable for the invalid UTF-8 rows.
    SCOPED_TRACE(testing::PrintToString(row.pattern) + " vs " + testing::PrintToString(row.text));
    EXPECT_EQ(glob_match(row.pattern, row.text), row.matches);
  }
}

TEST(GlobMatch, LiteralsMatchTheWholeLabelCaseSensitively) {
  const Row rows[] = {
      {"main", "main", true}, {"main", "Main", false}, {"main", "main2", false},
      {"main", "mai", false}, {"", "", true},          {"", "a", false},
      {"a.b", "a.b", true},   {"a.b", "axb", false},   {"a/b:c", "a/b:c", true},
  };
  check_rows(rows);
}

TEST(GlobMatch, StarTakesAnyRunIncludingNone) {
  // In "*a*b" against "xaybzb" the last star must stretch past the first 'b', or "zb" is left
  // over. The rows with forty 'a's give a backtracking matcher many ways to split the run, the
  // second with no 'b' to end on.
  const Row rows[] = {
      {"*", "", true},
      {"*", "any/thing:at_all", true},
      {"ma*", "main", true},
      {"ma*", "ma", true},
      {"*n", "main", true},
      {"*n", "mainx", false},
      {"m*i*n", "main", true},
      {"a*b", "a", false},
      {"*a*b", "xaybzb", true},
      {"**", "x", true},
      {"*a*a*a*a*b", std::string(40, 'a') + "b", true},
      {"*a*a*a*a*b", std::string(40, 'a'), false},
  };
  check_rows(rows);
}

TEST(GlobMatch, QuestionMarkTakesOneCodePoint) {
  const Row rows[] = {
      {"?", "a", true},          {"?", "", false},
      {"?", "ab", false},        {"m?in", "main", true},
      {"?", "\xC3\xA9", true},  // é is two bytes, one code point
      {"??", "\xC3\xA9", false}, {"?", "\xF0\x9F\x98\x80", true},  // four bytes
  };
  check_rows(rows);
}

TEST(GlobMatch, BracketSets) {
  // A set takes exactly one code point: "win[0-9]" uses up the '1' of "win10" and the '0' is left
  // over. In "[!]" the ']' right after '!' counts as a member, so the set is unclosed and the text
  // is literal.
  const Row rows[] = {
      {"[a-z]", "q", true},
      {"[a-z]", "Q", false},
      {"[!a-z]", "Q", true},
      {"[!a-z]", "q", false},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"win[0-9]", "win7", true},
      {"win[0-9]", "win10", false},
      {"win[0-9]*", "win10", true},
      {"[\xC3\xA9-\xC3\xAB]", "\xC3\xAA", true},  // range é..ë holds ê
      {"[\xC3\xA9-\xC3\xAB]", "e", false},
      {"[]]", "]", true},  // ']' first is a member
      {"[!]]", "a", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},     // '-' last is a member
      {"[z-a]", "m", false},   // reversed range holds nothing
      {"[abc", "[abc", true},  // unclosed: literal '['
      {"[abc", "a", false},
      {"[!]", "[!]", true},
  };
  check_rows(rows);
}

TEST(GlobMatch, InvalidUtf8NeverMatches) {
  const Row rows[] = {
      {"*", "\xFF", false},
      {"?", "\xC3", false},
      {"\xFF", "\xFF", false},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace velmar
