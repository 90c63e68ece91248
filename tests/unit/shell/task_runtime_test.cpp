// The task runtime: threads start with the first task, a failing task stays
// contained, a sequence keeps order.
#include "shell/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmar {
namespace {

// Counts the threads of the whole process from Linux's /proc, or gives -1 when there is no such
// line. The tests compare with a count taken beforehand, so threads that were already running do
// not matter.
int thread_count() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // "Threads:" is 8 characters long; std::stoi skips the blank space between it and the number.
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

  // A task spawned after join() is dropped, so the count stays at 10.
  tasks.spawn([&ran] { ++ran; });
  tasks.join();
  EXPECT_EQ(ran, 10);
}

TEST(TaskRuntimeTest, JoinedBeforeAnyTaskNeverStartsThreads) {
  const int before = thread_count();
  TaskRuntime tasks(2);
  tasks.join();
  bool ran = false;
  // A plain bool is enough, since the task is expected never to run on another thread.
  tasks.spawn([&ran] { ran = true; });
  EXPECT_EQ(thread_count(), before);
  EXPECT_FALSE(ran);
}

TEST(TaskRuntimeTest, AThrowingTaskIsDroppedAndTheRestRun) {
  std::atomic<int> ran{0};
  {
    TaskRuntime tasks(2);
    tasks.spawn([] { throw std::out_of_range("page input"); });
    tasks.spawn([] { throw 42; });
    auto sequence = tasks.sequence();
    sequence.spawn([] { throw std::runtime_error("in a sequence"); });
    // Ten plain tasks and ten in the sequence make 20. A sequence that stopped at its throwing
    // task would leave the count at 10.
    for (int i = 0; i < 10; ++i) {
      tasks.spawn([&] { ++ran; });
      sequence.spawn([&] { ++ran; });
    }
    tasks.join();
  }
  EXPECT_EQ(ran.load(), 20);
}

TEST(TaskRuntimeTest, ASequenceRunsInSpawnOrderOneAtATime) {
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  {
    TaskRuntime tasks(4);
    auto sequence = tasks.sequence();
    for (int i = 0; i < 200; ++i) {
      sequence.spawn([&, i] {
        // fetch_add returns the value before the addition, so anything but 0 means that another
        // task of the sequence is still inside.
        if (running.fetch_add(1) != 0) overlapped = true;
        {
          std::lock_guard lock(mutex);
          order.push_back(i);
        }
        running.fetch_sub(1);
      });
    }
    tasks.join();
  }
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace velmar
