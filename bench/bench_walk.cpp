// One walk sample as the agent takes it every cycle: the generator's update, the inverse
// kinematics of both legs and the text of the twelve leg speed commands. The allocs_per_sample
// counter shows that none of it touches the heap.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "motion/walk_request.h"
#include "support/allocation_counter.h"
#include "walk/leg_kinematics.h"
#include "walk/walk.h"

namespace {

// Built once, with its start-up printout (and the stand file it writes) kept off stdout.
walk& Generator() {
  static walk* generator = [] {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    walk* w = new walk();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(devnull);
    ::close(saved);
    return w;
  }();
  return *generator;
}

// A request per benchmark; restarted (untimed) whenever the walk ends.
template <typename Request>
void WalkSamples(benchmark::State& state, Request request) {
  walk& w = Generator();
  while (w.update_walk()) {
  }
  request(w);
  const double sensed_left[6] = {0, 0, -30, 60, -30, 0};
  const double sensed_right[6] = {0, 0, -30, 60, -30, 0};
  double left[6], right[6];
  char commands[kLegCommandsCapacity];
  const Vector_<double> up(0, 0, 1);
  const long allocations_before = AllocationCount();
  for (auto _ : state) {
    if (!w.update_walk()) {
      state.PauseTiming();
      request(w);
      state.ResumeTiming();
    }
    nao_inverse_geometric_model_left_leg(
        w.getFootLeft(), get_rotation_matrix_from_rotation_vector(w.getYawAngleFootLeft(), up),
        left);
    nao_inverse_geometric_model_right_leg(
        w.getFootRight(), get_rotation_matrix_from_rotation_vector(w.getYawAngleFootRight(), up),
        right);
    for (int j : {2, 3, 4}) {
      left[j] = -left[j];
      right[j] = -right[j];
    }
    benchmark::DoNotOptimize(
        FormatLegSpeedCommands(left, right, sensed_left, sensed_right, commands));
    benchmark::ClobberMemory();
  }
  // Planning a request rehearses its walk on a copy of the generator, which does not allocate
  // either, so every allocation counted here would be the samples'.
  state.counters["allocs_per_sample"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations_before),
                         benchmark::Counter::kAvgIterations);
}

void BM_WalkSampleForward(benchmark::State& state) {
  WalkSamples(state, [](walk& w) { w.init_walk_translate(2.0, 0, 0.24); });
}
BENCHMARK(BM_WalkSampleForward);

void BM_WalkSampleSideways(benchmark::State& state) {
  WalkSamples(state, [](walk& w) { w.init_walk_translate(0, -0.5, 0.24); });
}
BENCHMARK(BM_WalkSampleSideways);

void BM_WalkSampleTurn(benchmark::State& state) {
  WalkSamples(state, [](walk& w) { w.init_walk_rotate(3.0, -0.01, 0.18); });
}
BENCHMARK(BM_WalkSampleTurn);

}  // namespace

BENCHMARK_MAIN();
