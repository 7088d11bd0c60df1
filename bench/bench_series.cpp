// Whole matches as a series plays them: the practice server and 22 vandrel processes in
// lockstep, run by series/play (GNU parallel) from a shipped folder of the build's binaries.
//  - BM_Half22Players: the wall time of one 300 s half, half_wall_s (goal: at most 5 s, 60x
//    real time);
//  - BM_SeriesMatchesPerHour/J: J halves at once, one per job slot; matches_per_hour should
//    grow with J as long as there are cores for it, and half_wall_s is the wall time each of
//    them took (goal with J = 8: at most 10 s).
// half_wall_s is the mean of the wall times the matches' summaries give (from the clock's start
// to the end of the half); batch_wall_s is the whole run's, players' start-up included;
// half_cpu_s is the CPU time (user and system) of everything a match ran, server, players and
// scripts, start-up included: on a shared machine the wall time follows the load, this does
// far less. Each match takes a free port of its own. Needs GNU parallel; CTest does not run
// benchmarks.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kHalf = 300.0;
constexpr int kTeamSize = 11;

// A series folder whose ship/ links to this build's server and player and to the source
// tree's motion files, match script and toolkit package (its robot-type table).
fs::path SeriesFolder() {
  const fs::path folder = fs::path(VANDREL_BUILD_DIR) / "bench-series";
  const fs::path ship = folder / "ship";
  const fs::path source = VANDREL_SOURCE_DIR;
  fs::remove_all(ship);
  fs::create_directories(ship / "practice");
  fs::create_symlink(source / "series" / "match", ship / "match");
  fs::create_directory_symlink(source / "toolkit", ship / "toolkit");
  fs::create_symlink(VANDREL_PRACTICE_BINARY, ship / "practice" / "vandrel-practice");
  for (const char* entrant : {"A", "B"}) {
    const fs::path player = ship / "players" / entrant;
    fs::create_directories(player / "dataWalk");
    fs::create_symlink(VANDREL_BINARY, player / "vandrel");
    for (const char* data : {"data2", "dataCustom", "dataCustomAcc"}) {
      fs::create_directory_symlink(source / data, player / data);
    }
  }
  return folder;
}

// Plays `matches` halves, `jobs` at a time; false (with the reason in the state) unless every
// match gave its record. Adds each match's wall time (its summary's) to `walls`.
bool PlaySeries(benchmark::State& state, int matches, int jobs, std::vector<double>& walls) {
  const fs::path folder = SeriesFolder();
  {
    std::ofstream list(folder / "jobs.tsv");
    for (int match = 1; match <= matches; ++match) {
      list << match << '\t' << match << '\t' << (match % 2 ? "A\tB" : "B\tA") << '\n';
    }
  }
  const std::string command = std::string(VANDREL_SOURCE_DIR "/series/play ") + folder.string() +
                              " --jobs=" + std::to_string(jobs) +
                              " --duration=" + std::to_string(int(kHalf)) +
                              " --team-size=" + std::to_string(kTeamSize) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("series/play failed");
    return false;
  }
  std::ifstream records(folder / "matches.jsonl");
  int played = 0;
  for (std::string line; std::getline(records, line);) {
    if (line.empty()) continue;
    ++played;
    const size_t at = line.find("\"wall_time\":");
    if (at != std::string::npos) walls.push_back(std::atof(line.c_str() + at + 12));
  }
  if (played != matches) {
    state.SkipWithError("a match gave no record (see bench-series/joblog)");
    return false;
  }
  return true;
}

// CPU seconds (user and system) of the children waited for so far, theirs included.
double ChildrenCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall seconds of the benchmark's iterations so far.
double Elapsed(Clock::time_point started) {
  return std::chrono::duration<double>(Clock::now() - started).count();
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / double(values.size());
}

void BM_Half22Players(benchmark::State& state) {
  std::vector<double> walls;
  const Clock::time_point started = Clock::now();
  const double cpu_before = ChildrenCpuSeconds();
  for (auto _ : state) {
    if (!PlaySeries(state, 1, 1, walls)) return;
  }
  const double elapsed = Elapsed(started);
  state.counters["half_cpu_s"] = (ChildrenCpuSeconds() - cpu_before) / double(state.iterations());
  state.counters["x_real_time"] = double(state.iterations()) * kHalf / elapsed;
  state.counters["half_wall_s"] = Mean(walls);
  state.counters["batch_wall_s"] = elapsed / double(state.iterations());
}

void BM_SeriesMatchesPerHour(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  std::vector<double> walls;
  const Clock::time_point started = Clock::now();
  const double cpu_before = ChildrenCpuSeconds();
  for (auto _ : state) {
    if (!PlaySeries(state, jobs, jobs, walls)) return;
  }
  const double elapsed = Elapsed(started);
  state.counters["half_cpu_s"] =
      (ChildrenCpuSeconds() - cpu_before) / double(state.iterations() * jobs);
  state.counters["matches_per_hour"] = double(state.iterations()) * jobs * 3600 / elapsed;
  state.counters["half_wall_s"] = Mean(walls);
  state.counters["batch_wall_s"] = elapsed / double(state.iterations());
}

BENCHMARK(BM_Half22Players)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SeriesMatchesPerHour)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
