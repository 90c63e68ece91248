#include "shell/rendering.hpp"

#include <gtest/gtest.h>

namespace velmar {
namespace {

// The CPU path only where the accelerated default would composite through
// software GL, and never over the user's own choice or under automation.
TEST(RenderingTest, TheCpuPathOnlyWithoutARenderNodeAndWithoutTheUsersOwnChoice) {
  struct Case {
    bool render_node, user_chose, automation, software;
  };
  for (const Case& c : {Case{false, false, false, true}, Case{true, false, false, false},
                        Case{false, true, false, false}, Case{false, false, true, false},
                        Case{true, true, true, false}}) {
    EXPECT_EQ(software_rendering({.gpu_render_node = c.render_node, .user_chose = c.user_chose},
                                 c.automation),
              c.software)
        << c.render_node << c.user_chose << c.automation;
  }
}

}  // namespace
}  // namespace velmar
