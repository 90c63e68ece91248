// The deferred-call guard: exceptions stop in it, and work whose owner has
// gone is skipped.
#include "base/deferred.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "base/result.hpp"

namespace velmar {
namespace {

TEST(DeferredTest, WorkRunsOnlyWhileItsOwnerLives) {
  std::optional<Lifetime> owner;
  owner.emplace();
  int runs = 0;
  std::function<void()> later = deferred("counting", owner->watch(), [&] { ++runs; });
  later();
  EXPECT_EQ(runs, 1);
  owner.reset();
  later();
  EXPECT_EQ(runs, 1);
}

TEST(DeferredTest, AThrowStopsInTheGuard) {
  Lifetime owner;
  bool after = false;
  auto throwing = deferred("throwing", owner.watch(), [] { throw std::runtime_error("boom"); });
  EXPECT_NO_THROW(throwing());
  EXPECT_NO_THROW(contain("throwing anything", [] { throw 42; }));
  contain("plain", [&] { after = true; });
  EXPECT_TRUE(after);
}

TEST(ResultTest, KindsTravelWithTheErrorAndDefaultToOther) {
  Result<int> plain = fail("text only");
  EXPECT_EQ(plain.error_kind(), ErrorKind::Other);
  Result<int> missing = fail(ErrorKind::NotFound, "no such thing");
  // Handed on unchanged through a Result of another type.
  auto hand_on = [&]() -> Result<void> { return missing.failure(); };
  const Result<void> passed = hand_on();
  EXPECT_EQ(passed.error_kind(), ErrorKind::NotFound);
  EXPECT_EQ(passed.error(), "no such thing");
}

}  // namespace
}  // namespace velmar
