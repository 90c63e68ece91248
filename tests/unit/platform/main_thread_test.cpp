// Scheme responders dropped or called on pool threads, and the main-thread
// guard. Run under the address sanitizer too: a request released on a pool
// thread, or touched after its release, shows there.
#include "platform/gtk/main_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gtk/scheme_gtk.hpp"

namespace velmar::gtk {
namespace {

// Iterates the default main context until `done` or a bounded wait runs out.
template <class Done>
bool run_main_loop_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// One stand-in request: a plain GObject that records where it was finalized
// and how often, and where, it was finished.
struct Request {
  std::atomic<int> finished{0};
  std::atomic<bool> finished_off_main{false};
  std::atomic<bool> released{false};
  std::atomic<bool> released_off_main{false};
};

class MainThreadTest : public ::testing::Test {
 protected:
  MainThreadTest() { note_main_thread(); }
};

TEST_F(MainThreadTest, RespondersFromPoolThreadsFinishAndReleaseOnTheMainThread) {
  constexpr int kRequests = 200;
  std::vector<Request> requests(kRequests);
  // Four pool threads take every fourth responder each.
  std::vector<std::vector<std::pair<platform::Responder, bool>>> shares(4);
  for (int i = 0; i < kRequests; ++i) {
    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    g_object_weak_ref(
        object,
        [](gpointer data, GObject*) {
          auto* request = static_cast<Request*>(data);
          if (!on_main_thread()) request->released_off_main = true;
          request->released = true;
        },
        &requests[i]);
    Request* request = &requests[i];
    platform::Responder respond = scheme_responder(
        GObjectPtr<GObject>(object), [request](GObject* live, const platform::HttpResponse&) {
          if (!on_main_thread() || !G_IS_OBJECT(live)) request->finished_off_main = true;
          ++request->finished;
        });
    // Even requests are answered twice (the second call does nothing), odd
    // ones are dropped uncalled: the shell's "no answer".
    shares[i % 4].emplace_back(std::move(respond), i % 2 == 0);
  }
  std::vector<std::thread> pool;
  for (auto& share : shares) {
    pool.emplace_back([share = std::move(share)]() mutable {
      for (auto& [respond, answer] : share) {
        if (answer) {
          respond(platform::HttpResponse{200, {}, "a"});
          respond(platform::HttpResponse{500, {}, "b"});
        }
        respond = nullptr;  // the last copy goes on this pool thread
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  ASSERT_TRUE(run_main_loop_until([&] {
    for (const Request& request : requests) {
      if (!request.released) return false;
    }
    return true;
  }));
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(requests[i].released_off_main);
    EXPECT_FALSE(requests[i].finished_off_main);
    EXPECT_EQ(requests[i].finished, i % 2 == 0 ? 1 : 0);
  }
}

TEST_F(MainThreadTest, ARespondersCallOnTheMainThreadFinishesTheRequestBeforeItReturns) {
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  bool released = false;
  g_object_weak_ref(object, [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; },
                    &released);
  int finished = 0;
  int status = 0;
  platform::Responder respond = scheme_responder(
      GObjectPtr<GObject>(object), [&](GObject* live, const platform::HttpResponse& response) {
        EXPECT_TRUE(G_IS_OBJECT(live));
        status = response.status;
        ++finished;
      });
  // No loop turn in between: the answer is not parked on the main context.
  respond(platform::HttpResponse{204, {}, {}});
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(status, 204);
  EXPECT_TRUE(released);  // the request went with its answer
  respond(platform::HttpResponse{500, {}, {}});
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST_F(MainThreadTest, PostedTasksRunOnTheMainThreadAndAThrowStopsThere) {
  std::atomic<int> ran{0};
  std::atomic<bool> off_main{false};
  std::thread worker([&] {
    post_to_main([] { throw std::runtime_error("posted failure"); });
    post_to_main([&] {
      if (!on_main_thread()) off_main = true;
      ++ran;
    });
  });
  worker.join();
  post_to_main_after(std::chrono::milliseconds(1), [&] { ++ran; });
  ASSERT_TRUE(run_main_loop_until([&] { return ran == 2; }));
  EXPECT_FALSE(off_main);
}

#ifndef NDEBUG
TEST_F(MainThreadTest, DebugBuildsStopAMainThreadCallFromAnotherThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([] { assert_main_thread("create_window"); }).join(),
               "create_window called off the main thread");
  assert_main_thread("create_window");  // on the main thread: nothing happens
}
#endif

}  // namespace
}  // namespace velmar::gtk
