// Start-up and the running player's memory:
//  - BM_ConstructAndInit: the agent's constructor (walk generator, which writes the walk start
//    pose, behaviour tree) and Init (parser, name maps, motion files);
//  - BM_LoadMotions: the motion files alone, as Init loads them;
//  - BM_Restart: an agent back to its state after Init in place (what fuzz_cycle does before
//    every input instead of the two above);
//  - BM_StartToFirstAnswer: the vandrel binary from fork to its answer of the first cycle, with
//    the scene request and the init message on the way;
//  - BM_RunningPlayerMemory: resident memory of a vandrel process that has played the recorded
//    match (bench/data/striker_match.txt) three times over.
//
// The binary always connects to port 3100, so the last two play the server on 127.0.0.1:3100
// and cannot run while anything else listens there (a practice server, the process or e2e
// tests): they then end with an error and the others still run. CTest does not run benchmarks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agent/nao_behavior.h"
#include "support/muted.h"
#include "tests/support/fake_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned short kPlayerPort = 3100;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::vector<std::string> Recording() {
  std::ifstream file(VANDREL_SOURCE_DIR "/bench/data/striker_match.txt");
  std::vector<std::string> messages;
  for (std::string line; std::getline(file, line);) messages.push_back(line);
  return messages;
}

// The agent reads its motion files, and writes the walk start pose, relative to the working
// directory.
void EnterRunDirectory() {
  if (::chdir(VANDREL_RUN_DIR) != 0) {
    std::perror(VANDREL_RUN_DIR);
    std::exit(1);
  }
}

void BM_ConstructAndInit(benchmark::State& state) {
  EnterRunDirectory();
  const Muted muted(true);
  for (auto _ : state) {
    auto agent = std::make_unique<NaoBehavior>();
    benchmark::DoNotOptimize(agent->Init(2, 0, 0));
  }
}
BENCHMARK(BM_ConstructAndInit)->Unit(benchmark::kMillisecond);

void BM_LoadMotions(benchmark::State& state) {
  EnterRunDirectory();
  const Muted muted(true);
  auto agent = std::make_unique<NaoBehavior>();
  agent->Init(2, 0, 0);
  for (auto _ : state) agent->LoadMotions();
}
BENCHMARK(BM_LoadMotions)->Unit(benchmark::kMillisecond);

void BM_Restart(benchmark::State& state) {
  EnterRunDirectory();
  const Muted muted(true);
  auto agent = std::make_unique<NaoBehavior>();
  agent->Init(2, 0, 0);
  for (auto _ : state) agent->Restart(2, 0, 0);
}
BENCHMARK(BM_Restart)->Unit(benchmark::kMicrosecond);

// The vandrel binary as one player, its output discarded; killed if it is still running at the
// end.
class Player {
 public:
  Player() {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      if (::chdir(VANDREL_RUN_DIR) != 0) ::_exit(127);
      ::execl(VANDREL_BINARY, VANDREL_BINARY, "--num=2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Player() {
    if (pid_ <= 0) return;
    // The player ends by itself once the server has closed the connection.
    for (int waited_ms = 0; waited_ms < 2000; waited_ms += 10) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      ::usleep(10 * 1000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The server side on port 3100, or null (with the benchmark marked as failed) when the port is
// taken.
std::unique_ptr<FakeServer> ListenForPlayer(benchmark::State& state) {
  try {
    return std::make_unique<FakeServer>(kPlayerPort);
  } catch (const std::exception& e) {
    state.SkipWithError(("port 3100 is taken: " + std::string(e.what())).c_str());
    return nullptr;
  }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Registration as a server does it: the scene request arrives, the first message is answered
// with the init message, the next one with the first cycle's commands. The time column is the
// mean to that first cycle's answer; the counters are medians from the fork.
void BM_StartToFirstAnswer(benchmark::State& state) {
  const std::vector<std::string> messages = Recording();
  std::vector<double> scene_ms, init_ms, answer_ms;
  for (auto _ : state) {
    std::unique_ptr<FakeServer> server = ListenForPlayer(state);
    if (!server) return;
    std::string scene, init, answer;
    const auto start = Clock::now();
    const Player player;
    const bool registered = server->Accept() && server->ReadFrame(scene);
    const auto scene_time = Clock::now();
    server->SendFrame(messages[0]);
    const bool initialised = registered && server->ReadFrame(init);
    const auto init_time = Clock::now();
    server->SendFrame(messages[1]);
    const bool answered = initialised && server->ReadFrame(answer);
    const auto end = Clock::now();
    server->CloseClient();
    if (!answered) {
      state.SkipWithError("the player did not register and answer");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    scene_ms.push_back(Milliseconds(scene_time - start));
    init_ms.push_back(Milliseconds(init_time - start));
    answer_ms.push_back(Milliseconds(end - start));
  }
  state.counters["scene_request_ms"] = Median(scene_ms);
  state.counters["init_message_ms"] = Median(init_ms);
  state.counters["first_answer_ms"] = Median(answer_ms);
}
BENCHMARK(BM_StartToFirstAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A value in kB from /proc/<pid>/status ("VmRSS:     9876 kB"); -1 if absent.
double StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return std::strtod(line.c_str() + field.size() + 1, nullptr);
    }
  }
  return -1;
}

void BM_RunningPlayerMemory(benchmark::State& state) {
  const std::vector<std::string> messages = Recording();
  constexpr int kPasses = 3;
  for (auto _ : state) {
    std::unique_ptr<FakeServer> server = ListenForPlayer(state);
    if (!server) return;
    const Player player;
    std::string text;
    bool playing = server->Accept() && server->ReadFrame(text);
    for (int pass = 0; pass < kPasses && playing; ++pass) {
      for (const std::string& message : messages) {
        server->SendFrame(message);
        if (!server->ReadFrame(text)) {
          playing = false;
          break;
        }
      }
    }
    if (!playing) {
      state.SkipWithError("the player stopped answering");
      return;
    }
    // Read while it is still running: the player waits for its next message.
    state.counters["VmRSS_MB"] = StatusKilobytes(player.pid(), "VmRSS") / 1024;
    state.counters["VmHWM_MB"] = StatusKilobytes(player.pid(), "VmHWM") / 1024;
    state.counters["RssAnon_MB"] = StatusKilobytes(player.pid(), "RssAnon") / 1024;
    state.counters["RssFile_MB"] = StatusKilobytes(player.pid(), "RssFile") / 1024;
    server->CloseClient();
  }
}
BENCHMARK(BM_RunningPlayerMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
