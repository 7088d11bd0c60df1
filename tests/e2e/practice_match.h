// A whole practice match: the practice server on a free port of its own, so that matches run side
// by side and beside anything else on the machine, with a scenario, and real vandrel processes
// started from the run directory with --port, as a user would start them. The expectations read
// the server's JSON summary and its per-cycle trace.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace e2e {

using Clock = std::chrono::steady_clock;

inline double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The server's trace: one row per cycle, read by column name ("time", "mode", "ball_x",
// "left_Korvale_2_x", "left_Korvale_2_fallen", ...).
class Trace {
 public:
  bool Parse(const std::string& csv) {
    std::istringstream lines(csv);
    std::string line;
    if (!std::getline(lines, line)) return false;
    columns_ = Split(line);
    while (std::getline(lines, line)) rows_.push_back(Split(line));
    return !rows_.empty();
  }

  size_t size() const { return rows_.size(); }
  const std::string& Text(size_t row, const std::string& column) const {
    static const std::string kNone;
    const size_t c = Index(column);
    return c < rows_[row].size() ? rows_[row][c] : kNone;
  }
  // NaN for an empty field (the robot was not on the field) or a missing column.
  double Value(size_t row, const std::string& column) const {
    const std::string& text = Text(row, column);
    return text.empty() ? std::nan("") : std::stod(text);
  }
  double Time(size_t row) const { return Value(row, "time"); }
  const std::string& Mode(size_t row) const { return Text(row, "mode"); }

  // The first row at or after `time`, or size().
  size_t RowAt(double time) const {
    for (size_t row = 0; row < rows_.size(); ++row) {
      if (Time(row) >= time - 1e-6) return row;
    }
    return rows_.size();
  }
  // The first row from `from` on in the given play mode, or size().
  size_t FirstInMode(const std::string& mode, size_t from = 0) const {
    for (size_t row = from; row < rows_.size(); ++row) {
      if (Mode(row) == mode) return row;
    }
    return rows_.size();
  }

 private:
  static std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
  }
  size_t Index(const std::string& column) const {
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (columns_[c] == column) return c;
    }
    return columns_.size();
  }

  std::vector<std::string> columns_;
  std::vector<std::vector<std::string>> rows_;
};

// The trace columns of one robot: "left_Korvale_2_x", ...
struct Robot {
  explicit Robot(int unum, const std::string& side = "left", const std::string& team = "Korvale")
      : prefix(side + "_" + team + "_" + std::to_string(unum) + "_") {}
  std::string x() const { return prefix + "x"; }
  std::string y() const { return prefix + "y"; }
  std::string heading() const { return prefix + "heading"; }
  std::string fallen() const { return prefix + "fallen"; }
  std::string prefix;
};

// The largest distance of the robot from where it stood at `from`, over the rows [from, to).
inline double LargestMove(const Trace& trace, const Robot& robot, size_t from, size_t to) {
  double largest = 0;
  for (size_t row = from; row < to; ++row) {
    largest =
        std::max(largest, std::hypot(trace.Value(row, robot.x()) - trace.Value(from, robot.x()),
                                     trace.Value(row, robot.y()) - trace.Value(from, robot.y())));
  }
  return largest;
}

// The two teams' names: the player's default one plays left, having registered first.
inline const std::string kLeftTeam = "Korvale";
inline const std::string kRightTeam = "Rivals";

struct MatchSetup {
  std::string scenario;      // a file of tests/e2e/scenarios/
  std::vector<int> numbers;  // one player process per uniform number
  // A second team, started once the first has registered, so that it plays on the right.
  std::vector<int> right_numbers = {};
  std::string field = "";  // "LxWxG" for the server and every player, when not the default
  // False: the players are started without --field, the server still with it.
  bool players_told_field = true;
  std::string first_kickoff = "left";  // the side that kicks off the half
  bool noise = true;                   // the server's vision and beam noise, as on a real server
  // With the noise, robots push each other and fall at the real server's rates: off here, so
  // that a scenario's expectations do not hang on a chance fall.
  bool falls = false;
  // With the noise, the ball as measured on the real server: off here, so that the scenarios
  // keep the ball they were written for.
  bool measured_ball = false;
  unsigned seed = 1;
  // When set, the server is killed this many wall seconds after every player has registered.
  double kill_server_after = 0;
  // The robot type of each player of `numbers`, in order (none: the plain body), and whether the
  // server keeps a stock server's robot-type limits.
  std::vector<int> types = {};
  bool type_limits = false;
  // The players the server waits for before its clock starts, when not all of them register.
  int registering = -1;
  // A params file for every player of the left team, when set.
  std::string params = "";
};

struct PlayerRun {
  std::string team;
  int number = 0;
  int status = -1;
  // Wall time from the end of the server (its exit or its kill) to the end of the player.
  double seconds_after_server = 0;
  std::string out, err;
};

struct MatchOutcome {
  int server_status = -1;
  std::string server_log;
  nlohmann::json summary;  // null when the server was killed
  Trace trace;
  std::vector<PlayerRun> players;
  int port = 0;  // the server's, which the players were told

  // The summary entry of a robot of a team.
  const nlohmann::json& Player(int unum, const std::string& side = "left") const {
    for (const nlohmann::json& p : summary["players"]) {
      if (p["unum"] == unum && p["team"] == side) return p;
    }
    static const nlohmann::json kNone;
    ADD_FAILURE() << "no " << side << " player " << unum << " in the summary";
    return kNone;
  }
};

// The port of the server's "practice: listening on 127.0.0.1:N" line, once the line is whole;
// 0 before.
inline int ListeningPort(const std::string& log) {
  const std::string announce = "practice: listening on 127.0.0.1:";
  const size_t at = log.find(announce);
  if (at == std::string::npos) return 0;
  const size_t end = log.find('\n', at);
  if (end == std::string::npos) return 0;
  return std::atoi(log.substr(at + announce.size(), end - at - announce.size()).c_str());
}

inline size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

inline std::string ScenarioPath(const std::string& name) {
  return std::string(VANDREL_SOURCE_DIR) + "/tests/e2e/scenarios/" + name;
}

// Plays the match; failures to start are reported as test failures, the outcome holds what came.
inline MatchOutcome PlayMatch(const MatchSetup& setup) {
  MatchOutcome outcome;
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string base = testing::TempDir() + "e2e_" + std::to_string(::getpid()) + "_" + name;
  const std::string log_path = base + ".log", trace_path = base + ".csv";
  std::remove(trace_path.c_str());

  // The server's diagnostics go to a file, read while it runs for the line that it listens.
  std::vector<std::string> server_args = {"-c", "log=$1; shift; exec \"$@\" 2>\"$log\"", "sh",
                                          log_path, VANDREL_PRACTICE_BINARY};
  server_args.push_back("--port=0");
  server_args.push_back("--scenario=" + ScenarioPath(setup.scenario));
  const size_t registering = setup.registering >= 0
                                 ? static_cast<size_t>(setup.registering)
                                 : setup.numbers.size() + setup.right_numbers.size();
  server_args.push_back("--players=" + std::to_string(registering));
  if (setup.type_limits) server_args.push_back("--type-limits");
  if (!setup.field.empty()) server_args.push_back("--field=" + setup.field);
  server_args.push_back("--first-kickoff=" + setup.first_kickoff);
  server_args.push_back("--trace=" + trace_path);
  if (setup.noise) server_args.push_back("--noise");
  if (setup.noise && !setup.falls) server_args.push_back("--no-falls");
  if (setup.noise && !setup.measured_ball) server_args.push_back("--plain-ball");
  server_args.push_back("--seed=" + std::to_string(setup.seed));
  ChildProcess server("/bin/sh", server_args);
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  while ((outcome.port = ListeningPort(ReadFile(log_path))) == 0) {
    if (Clock::now() > give_up) {
      ADD_FAILURE() << "the practice server did not start: " << ReadFile(log_path);
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  std::vector<std::unique_ptr<ChildProcess>> players;
  std::vector<std::pair<std::string, int>> roster;
  const auto start_team = [&](const std::string& team, const std::vector<int>& numbers) {
    for (const int number : numbers) {
      std::vector<std::string> args = {"--port=" + std::to_string(outcome.port),
                                       "--num=" + std::to_string(number), "--team=" + team};
      if (!setup.field.empty() && setup.players_told_field)
        args.push_back("--field=" + setup.field);
      if (team == kLeftTeam && !setup.params.empty()) args.push_back("--params=" + setup.params);
      if (team == kLeftTeam && roster.size() < setup.types.size())
        args.push_back("--type=" + std::to_string(setup.types[roster.size()]));
      players.push_back(std::make_unique<ChildProcess>(VANDREL_BINARY, args, VANDREL_RUN_DIR));
      roster.emplace_back(team, number);
    }
  };
  start_team(kLeftTeam, setup.numbers);
  if (!setup.right_numbers.empty()) {
    const Clock::time_point late = Clock::now() + std::chrono::seconds(30);
    while (Count(ReadFile(log_path), " registered as " + kLeftTeam + "\n") < setup.numbers.size() &&
           Clock::now() < late) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    start_team(kRightTeam, setup.right_numbers);
  }
  // Every child is forked: now each player's output is drained by a thread of its own.
  outcome.players.resize(players.size());
  std::vector<Clock::time_point> ended(players.size());
  std::vector<bool> finished(players.size(), false);
  std::mutex mutex;
  std::condition_variable one_finished;
  std::vector<std::thread> waiters;
  for (size_t i = 0; i < players.size(); ++i) {
    waiters.emplace_back([&, i] {
      const int status = players[i]->Wait(10 * 60 * 1000);
      std::lock_guard<std::mutex> lock(mutex);
      outcome.players[i].status = status;
      ended[i] = Clock::now();
      finished[i] = true;
      one_finished.notify_all();
    });
  }
  Clock::time_point server_end;
  if (setup.kill_server_after > 0) {
    const Clock::time_point late = Clock::now() + std::chrono::seconds(30);
    while (Count(ReadFile(log_path), " registered as ") < roster.size() && Clock::now() < late) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(setup.kill_server_after));
    server.Signal(SIGKILL);
    server_end = Clock::now();
    server.Wait();
  } else {
    outcome.server_status = server.Wait(10 * 60 * 1000);
    server_end = Clock::now();
  }
  {
    // A player that outlives the server by far is stopped; its status and time show it.
    std::unique_lock<std::mutex> lock(mutex);
    one_finished.wait_until(lock, server_end + std::chrono::seconds(5), [&] {
      return std::find(finished.begin(), finished.end(), false) == finished.end();
    });
    for (size_t i = 0; i < players.size(); ++i) {
      if (!finished[i]) players[i]->Signal(SIGKILL);
    }
  }
  for (std::thread& waiter : waiters) waiter.join();

  for (size_t i = 0; i < players.size(); ++i) {
    PlayerRun& run = outcome.players[i];
    run.team = roster[i].first;
    run.number = roster[i].second;
    run.seconds_after_server = SecondsBetween(server_end, ended[i]);
    run.out = players[i]->out();
    run.err = players[i]->err();
  }
  outcome.server_log = ReadFile(log_path);
  if (setup.kill_server_after == 0) {
    EXPECT_EQ(outcome.server_status, 0) << outcome.server_log;
    outcome.summary = nlohmann::json::parse(server.out(), nullptr, false);
    EXPECT_FALSE(outcome.summary.is_discarded())
        << "no summary (status " << outcome.server_status << "): " << server.out() << '\n'
        << outcome.server_log;
    EXPECT_TRUE(outcome.trace.Parse(ReadFile(trace_path))) << "no trace in " << trace_path;
  }
  std::remove(log_path.c_str());
  std::remove(trace_path.c_str());
  return outcome;
}

// Every player ended by itself, with status 0, within `seconds` of the server's end.
inline void ExpectPlayersEndedByThemselves(const MatchOutcome& outcome, double seconds) {
  for (const PlayerRun& run : outcome.players) {
    EXPECT_EQ(run.status, 0) << run.team << " player " << run.number << ":\n" << run.err;
    EXPECT_LT(run.seconds_after_server, seconds) << run.team << " player " << run.number;
  }
}

}  // namespace e2e
