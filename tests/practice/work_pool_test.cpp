// The threads that build a cycle's messages: every job runs once per step, whatever the number
// of threads and jobs, and a step ends only when all of its jobs have.
#include "practice/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace practice {
namespace {

TEST(PracticeWorkPool, EveryJobRunsOncePerStep) {
  for (int threads : {1, 2, 3, 5}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    std::vector<std::atomic<int>> runs(40);
    for (int step = 0; step < 300; ++step) {
      const int count = step % 41;
      for (auto& r : runs) r.store(0);
      pool.run(
          count, [&](int i) { runs[i].fetch_add(1); }, [] {});
      for (int i = 0; i < 40; ++i) ASSERT_EQ(runs[i].load(), i < count ? 1 : 0) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace practice
