// The task runtime starts its threads only with the first task.
#include "shell/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>

namespace velmar {
namespace {

int thread_count() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST(TaskRuntimeTest, ThreadsStartWithTheFirstTaskAndJoinRunsWhatWasSpawned) {
  const int before = thread_count();
  TaskRuntime tasks(2);
  EXPECT_EQ(thread_count(), before);

  std::atomic<int> ran{0};
  for (int i = 0; i < 10; ++i) tasks.spawn([&ran] { ++ran; });
  EXPECT_EQ(thread_count(), before + 2);
  tasks.join();
  EXPECT_EQ(ran, 10);

  tasks.spawn([&ran] { ++ran; });
  tasks.join();
  EXPECT_EQ(ran, 10);
}

TEST(TaskRuntimeTest, JoinedBeforeAnyTaskNeverStartsThreads) {
  const int before = thread_count();
  TaskRuntime tasks(2);
  tasks.join();
  bool ran = false;
  tasks.spawn([&ran] { ran = true; });
  EXPECT_EQ(thread_count(), before);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velmar
