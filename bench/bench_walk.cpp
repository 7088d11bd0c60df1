// One walk sample as the agent takes it every cycle: the body's readings, the generator's update,
// the inverse kinematics of both legs with the balance corrections and the text of the twelve
// leg speed commands. The allocs_per_sample counter shows that none of it touches the heap.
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

// Every kind of balance correction on, for the samples of a walk with feedback.
walk_params WithFeedback() {
  walk_params params;
  params.balance_ankle_pitch_tilt = params.balance_ankle_roll_tilt = 0.1;
  params.balance_ankle_pitch_rate = params.balance_ankle_roll_rate = 0.02;
  params.balance_ankle_pitch_cop = params.balance_ankle_roll_cop = 0.3;
  params.balance_hip_pitch_tilt = params.balance_hip_roll_tilt = 0.05;
  params.balance_step_forward = params.balance_step_sideways = 0.1;
  params.arm_swing = 1;
  params.torso_lean = 0.03;
  return params;
}

// Built once each, with its start-up printout (and the stand file it writes) kept off stdout.
walk& Generator(bool feedback) {
  const auto quietly_built = [](const walk_params& params) {
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    walk* w = new walk(params);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(devnull);
    ::close(saved);
    return w;
  };
  static walk* designed = quietly_built(walk_params());
  static walk* tuned = quietly_built(WithFeedback());
  return feedback ? *tuned : *designed;
}

// A request per benchmark; restarted (untimed) whenever the walk ends. The body's readings rock
// from sample to sample, as a walking body's do.
template <typename Request>
void WalkSamples(benchmark::State& state, Request request, bool feedback = false) {
  walk& w = Generator(feedback);
  while (w.update_walk()) {
  }
  request(w);
  const double sensed_left[6] = {0, 0, -30, 60, -30, 0};
  const double sensed_right[6] = {0, 0, -30, 60, -30, 0};
  const balance_reading readings[2] = {{-0.5, 0.3, 9.7, 0.2, -0.1, 0.03, -0.01},
                                       {0.4, -0.2, 9.9, -0.3, 0.2, -0.04, 0.02}};
  double left[6], right[6];
  char commands[kLegCommandsCapacity];
  const Vector_<double> up(0, 0, 1);
  const long allocations_before = AllocationCount();
  int sample = 0;
  for (auto _ : state) {
    w.sense(readings[++sample % 2]);
    if (!w.update_walk()) {
      state.PauseTiming();
      request(w);
      state.ResumeTiming();
    }
    Vector_<double> left_sole = w.getFootLeft(), right_sole = w.getFootRight();
    Matrix_<double> left_direction =
        get_rotation_matrix_from_rotation_vector(w.getYawAngleFootLeft(), up);
    Matrix_<double> right_direction =
        get_rotation_matrix_from_rotation_vector(w.getYawAngleFootRight(), up);
    w.lean_torso(left_sole, left_direction);
    w.lean_torso(right_sole, right_direction);
    nao_inverse_geometric_model_left_leg(left_sole, left_direction, left);
    nao_inverse_geometric_model_right_leg(right_sole, right_direction, right);
    w.correct_legs(left, right);
    benchmark::DoNotOptimize(w.arm_swing());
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

void BM_WalkSampleForwardWithFeedback(benchmark::State& state) {
  WalkSamples(
      state, [](walk& w) { w.init_walk_translate(2.0, 0, 0.24); }, true);
}
BENCHMARK(BM_WalkSampleForwardWithFeedback);

}  // namespace

BENCHMARK_MAIN();
