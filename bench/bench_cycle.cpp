// The agent's cycle on a recorded practice match: the 400 server messages a striker (number 2)
// got from its registration through 71 cycles of BeforeKickOff, the kick-off and into play, in
// which it settles, walks to the ball and shoots (bench/data/striker_match.txt). One registered
// agent plays the recording over and over; the world goes on, so every pass begins with the
// referee's BeforeKickOff and the agent is placed again.
//
// Each iteration is one cycle. Cycles differ (vision comes every third cycle, a walk costs more
// than standing, a new walk request plans the whole walk), so besides the mean of the time column
// every benchmark reports the median and the 99th percentile of its cycles, and the heap
// allocations per cycle. The answer text is the one allocation a cycle needs; the parse result
// reuses its storage.
//
// The recording was made with the practice server and scripts/record-match, from build/run:
//   ../practice/vandrel-practice --port=3101 --kickoff-at=1.4 --duration=8.5 &
//   ../../scripts/record-match 3101 match.txt &
//   ../vandrel --num=2
//   head -n 400 match.txt > ../../bench/data/striker_match.txt
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"
#include "support/allocation_counter.h"
#include "support/muted.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Recording() {
  std::ifstream file(VANDREL_SOURCE_DIR "/bench/data/striker_match.txt");
  std::vector<std::string> messages;
  for (std::string line; std::getline(file, line);) messages.push_back(line);
  if (messages.empty()) {
    std::fprintf(stderr, "no recording in " VANDREL_SOURCE_DIR "/bench/data/striker_match.txt\n");
    std::exit(1);
  }
  return messages;
}

// The one agent of the process, registered as the practice match's striker, and where it stands
// in the recording. The agent keeps some sequencing state in process-wide statics, so every
// benchmark here drives this same agent on.
struct Player {
  Player() : messages(Recording()) {
    // The agent reads its motion files, and writes the walk start pose, relative to the working
    // directory.
    if (::chdir(VANDREL_RUN_DIR) != 0) {
      std::perror(VANDREL_RUN_DIR);
      std::exit(1);
    }
    const Muted muted(true);
    agent = std::make_unique<NaoBehavior>();
    agent->Init(2, 0, 0);
    agent->Think(messages[0]);
    // One pass before any is measured: the first beam loads the shoot motions, and the tables
    // and buffers reach the sizes they keep.
    for (const std::string& message : messages) agent->Think(message);
  }

  const std::string& NextMessage() {
    const std::string& message = messages[next];
    next = (next + 1) % messages.size();
    return message;
  }

  std::vector<std::string> messages;
  size_t next = 0;
  std::unique_ptr<NaoBehavior> agent;
};

Player& ThePlayer() {
  static Player player;
  return player;
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// 1 when the answer text needed the heap, 0 when it fits the string itself.
long AnswerAllocations(const std::string& answer) {
  return answer.capacity() > std::string().capacity() ? 1 : 0;
}

// Per-cycle times and allocations of one benchmark run, summarised into counters at its end:
// allocs_per_cycle counts every allocation, other_allocs those beyond the answer text (in all
// cycles of the run together).
class CycleTimes {
 public:
  explicit CycleTimes(benchmark::State& state) : state_(state) {
    times_.reserve(state.max_iterations);
  }
  ~CycleTimes() {
    if (times_.empty()) return;
    std::sort(times_.begin(), times_.end());
    state_.counters["median_us"] = times_[times_.size() / 2];
    state_.counters["p99_us"] = times_[times_.size() * 99 / 100];
    state_.counters["allocs_per_cycle"] =
        static_cast<double>(allocations_) / static_cast<double>(times_.size());
    state_.counters["other_allocs"] = static_cast<double>(allocations_ - answer_allocations_);
  }
  CycleTimes(const CycleTimes&) = delete;
  CycleTimes& operator=(const CycleTimes&) = delete;

  void Add(Clock::duration time, long allocations, long answer_allocations) {
    times_.push_back(Microseconds(time));
    allocations_ += allocations;
    answer_allocations_ += answer_allocations;
  }

 private:
  benchmark::State& state_;
  std::vector<double> times_;
  long allocations_ = 0;
  long answer_allocations_ = 0;
};

// Think, as the run loop calls it.
void BM_Cycle(benchmark::State& state) {
  Player& player = ThePlayer();
  NaoBehavior& agent = *player.agent;
  CycleTimes times(state);
  const Muted muted;
  for (auto _ : state) {
    const std::string& message = player.NextMessage();
    const long allocations = AllocationCount();
    const auto start = Clock::now();
    std::string answer = agent.Think(message);
    const auto end = Clock::now();
    times.Add(end - start, AllocationCount() - allocations, AnswerAllocations(answer));
    benchmark::DoNotOptimize(answer.data());
  }
}
BENCHMARK(BM_Cycle);

enum Part { kParse, kPerceive, kAct };

// The steps of Think taken one by one, with the time and the allocations of one of them: the
// parse; the perceptors and the world model; the head scan, the behaviours with the walk, and
// the answer text. Clearing last cycle's observations (InitVisionSense, which Think does before
// the parse and which does not touch the parse result) counts with the perceptors.
void BM_CyclePart(benchmark::State& state, Part part) {
  Player& player = ThePlayer();
  NaoBehavior& agent = *player.agent;
  CycleTimes times(state);
  const Muted muted;
  Clock::time_point at[4];  // the start of each step and the end of the last
  long allocations[4];
  const auto mark = [&](int step) {
    allocations[step] = AllocationCount();
    at[step] = Clock::now();
  };
  for (auto _ : state) {
    const std::string& message = player.NextMessage();
    mark(kParse);
    agent.parser->Parse(message, agent.predicates);
    mark(kPerceive);
    ++agent.cycle;
    agent.InitVisionSense();
    agent.Perceive();
    mark(kAct);
    agent.Act();
    ++agent.mCounter;
    std::string answer = agent.output_stream.str();
    mark(kAct + 1);
    benchmark::DoNotOptimize(answer.data());
    const Clock::duration time = at[part + 1] - at[part];
    times.Add(time, allocations[part + 1] - allocations[part],
              part == kAct ? AnswerAllocations(answer) : 0);
    state.SetIterationTime(std::chrono::duration<double>(time).count());
  }
}
BENCHMARK_CAPTURE(BM_CyclePart, parse, kParse)->UseManualTime();
BENCHMARK_CAPTURE(BM_CyclePart, perceptors_world, kPerceive)->UseManualTime();
BENCHMARK_CAPTURE(BM_CyclePart, behaviour_walk, kAct)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
