#include "tools/ordered_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Jobs of assorted weights, the first ones slow so that the later ones wait:
// they run in the order given, the waiting ones never hold more than the
// limit unless one runs alone, and Finish returns with every job run.
TEST(OrderedJobs, RunInOrderWithinTheLimitAndAllByFinish) {
  constexpr size_t kLimit = 100;
  const size_t weights[] = {60, 30, 30, 250, 0, 10, 90, 5, 100, 1};
  std::mutex mutex;
  std::vector<int> ran;
  // Weights let in and weights run: their difference, read after a job was
  // let in, is at most what the queue held when it let it in.
  std::atomic<int64_t> admitted{0}, done{0};
  int64_t mostHeld = 0;
  OrderedJobs jobs(kLimit);
  for (int k = 0; k < static_cast<int>(std::size(weights)); ++k) {
    const int64_t weight = static_cast<int64_t>(weights[k]);
    jobs.Add(weights[k], [&, k, weight] {
      if (k < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(k);
      }
      done += weight;
    });
    const int64_t held = (admitted += weight) - done;
    // A job over the limit is let in only when nothing else waits.
    if (weights[k] > kLimit)
      EXPECT_LE(held, weight);
    else if (held > mostHeld)
      mostHeld = held;
  }
  jobs.Finish();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_LE(mostHeld, static_cast<int64_t>(kLimit));
  EXPECT_GT(mostHeld, 60);  // the slow first jobs had others waiting behind them
  EXPECT_EQ(done, admitted);
}

}  // namespace
