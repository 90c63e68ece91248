/*
 * Checks that scripts given before the first page commit are held, then run in order at that
 * commit, while later ones run at once, using a callback that records each script.
 */
#include "shell/window/script_queue.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

TEST(ScriptQueue, ScriptsBeforeTheFirstCommitWaitAndRunInOrder) {
  std::vector<std::string> ran;
  ScriptQueue queue([&](const std::string& script) { ran.push_back(script); });
  queue.evaluate("one");
  queue.evaluate("two");
  EXPECT_TRUE(ran.empty());
  queue.on_commit();
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
  queue.evaluate("three");
  queue.on_commit();  // later commits replay nothing
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
}  // namespace velmar
