// The practice server's cost per cycle with a full field of 22 robots: building every
// perceptor message (vision every third cycle, each robot seeing the others), reading and
// applying every answer, and advancing the simulation. Goal: at least 20 000 robot-cycles per
// second on one core, so that the server is never what slows a match down.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "practice/match.h"
#include "practice/server.h"

namespace {

using namespace practice;

// What a walking player answers: the two head speeds and twenty leg and arm speeds.
const char* const kAnswer =
    "(he1 0.12) (he2 -0.35)(lle1 0.00)(rle1 0.00)(lle2 0.41)(rle2 0.38)(lle3 -1.25)(rle3 1.31)"
    "(lle4 2.02)(rle4 -1.97)(lle5 -0.88)(rle5 0.91)(lle6 -0.40)(rle6 -0.37)(lae1 0)(rae1 0)"
    "(lae2 0)(rae2 0)(lae3 0)(rae3 0)(lae4 0)(rae4 0)";

// 22 robots spread over the field, all facing its centre, so that each sees many others.
void fill_field(Match& match) {
  for (int i = 0; i < Match::kMaxBodies; ++i) {
    const int body = match.add_body();
    const bool left = i < Match::kTeamSize;
    match.init(body, i % Match::kTeamSize + 1, left ? "Korvale" : "Rivals");
    const double x = (left ? -1 : 1) * (1.0 + 0.8 * (i % Match::kTeamSize));
    const double y = -4.0 + 0.8 * (i % Match::kTeamSize);
    match.place(body, x, y, left ? 0 : kPi);
  }
}

void run_cycles(benchmark::State& state, bool answering, bool noise = false) {
  MatchSettings settings;
  settings.noise = noise;
  Match match{settings};
  fill_field(match);
  CommandReader reader;
  std::string message;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int body = 0; body < Match::kMaxBodies; ++body) {
      match.write_perceptors(body, message);
      bytes += message.size();
      benchmark::DoNotOptimize(message.data());
    }
    if (answering) {
      for (int body = 0; body < Match::kMaxBodies; ++body) match.apply(body, reader.read(kAnswer));
    }
    match.step();
  }
  state.counters["robot_cycles_per_s"] = benchmark::Counter(
      double(state.iterations()) * Match::kMaxBodies, benchmark::Counter::kIsRate);
  state.counters["bytes_per_message"] =
      double(bytes) / double(std::max<int64_t>(1, state.iterations() * Match::kMaxBodies));
}

void BM_PracticeCycle22IdlePlayers(benchmark::State& state) {
  run_cycles(state, false);
}
void BM_PracticeCycle22AnsweringPlayers(benchmark::State& state) {
  run_cycles(state, true);
}

// As a series plays: with the server's noise on every reported number.
void BM_PracticeCycle22NoisyPlayers(benchmark::State& state) {
  run_cycles(state, true, true);
}

BENCHMARK(BM_PracticeCycle22IdlePlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PracticeCycle22NoisyPlayers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PracticeCycle22AnsweringPlayers)->Unit(benchmark::kMicrosecond);

// The whole server on loopback: 22 scripted players on one thread answer every message at once;
// one iteration is a run of 250 cycles (5 s of play).
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void send_frame(int fd, const std::string& text) {
  const uint32_t n = htonl(static_cast<uint32_t>(text.size()));
  std::string frame(reinterpret_cast<const char*>(&n), 4);
  frame += text;
  if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) return;
}

// Answers every complete frame; false once the server has closed the connection.
bool answer_frames(int fd, std::string& pending, const std::string& answer) {
  char buffer[65536];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  pending.append(buffer, static_cast<size_t>(n));
  size_t start = 0;
  while (pending.size() - start >= 4) {
    uint32_t length;
    std::memcpy(&length, pending.data() + start, 4);
    length = ntohl(length);
    if (pending.size() - start < 4 + length) break;
    send_frame(fd, answer);
    start += 4 + length;
  }
  pending.erase(0, start);
  return true;
}

void BM_PracticeServerLoopback22AnsweringPlayers(benchmark::State& state) {
  constexpr int kCycles = 250;
  for (auto _ : state) {
    ServerOptions options;
    options.port = 0;
    options.players = Match::kMaxBodies;
    options.duration = kCycles * Match::kCycle;
    Server server(options, Scenario{});
    std::string error;
    if (!server.open(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::atomic<bool> stop{false};
    std::thread run([&] { server.run(stop); });
    std::vector<int> fds;
    std::vector<std::string> pending(Match::kMaxBodies);
    for (int i = 0; i < Match::kMaxBodies; ++i) {
      fds.push_back(connect_to(server.port()));
      send_frame(fds.back(), "(scene rsg/agent/nao/nao.rsg)");
    }
    // The first message of each answers with its init, every later one with the walk.
    std::vector<bool> registered(Match::kMaxBodies, false);
    int open = Match::kMaxBodies;
    while (open > 0) {
      std::vector<pollfd> polls;
      for (int fd : fds) polls.push_back({fd, POLLIN, 0});
      if (::poll(polls.data(), polls.size(), 5000) <= 0) break;
      for (int i = 0; i < Match::kMaxBodies; ++i) {
        if (fds[i] < 0 || !(polls[i].revents & (POLLIN | POLLHUP))) continue;
        const std::string answer = registered[i]
                                       ? std::string(kAnswer)
                                       : "(init (unum " + std::to_string(i % 11 + 1) +
                                             ")(teamname " + (i < 11 ? "Korvale" : "Rivals") + "))";
        registered[i] = true;
        if (!answer_frames(fds[i], pending[i], answer)) {
          ::close(fds[i]);
          fds[i] = -1;
          --open;
        }
      }
    }
    run.join();
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  state.counters["robot_cycles_per_s"] = benchmark::Counter(
      double(state.iterations()) * kCycles * Match::kMaxBodies, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PracticeServerLoopback22AnsweringPlayers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
