// vandrel-practice: a small, deterministic, kinematic stand-in for the simulation server.
#include <atomic>
#include <csignal>
#include <iostream>

#include "practice/options.h"
#include "practice/replay.h"
#include "practice/report.h"
#include "practice/scenario.h"
#include "practice/server.h"

namespace {

// Set by the signal handler and handed to server.run. It lives at namespace scope because a
// handler gets nothing but the signal number.
std::atomic<bool> gInterrupted{false};
// A handler may interrupt any instruction, so a store that took a lock could deadlock with the
// code it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores into it");

void on_signal(int) {
  gInterrupted = true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace practice;
  CommandLine command_line;
  std::string error;
  if (!parse_command_line(argc, argv, command_line, error)) {
    std::cerr << "vandrel-practice: " << error << '\n' << kUsage;
    return 2;
  }
  if (command_line.help) {
    std::cout << kUsage;
    return 0;
  }
  Scenario scenario;
  // An empty path means no scenario was asked for, and the match starts from a default Scenario.
  if (!command_line.scenario_path.empty() &&
      !load_scenario(command_line.scenario_path, scenario, error)) {
    std::cerr << "vandrel-practice: " << error << '\n';
    return 2;
  }
  ServerOptions& options = command_line.server;
  // The command line wins over the scenario: with --duration=60 and a scenario of 120 s, 60 s are
  // played. This has to be settled before the Server is built from options.
  if (scenario.duration && !command_line.duration_given) options.duration = *scenario.duration;
  if (scenario.kickoff_at && !command_line.kickoff_given) options.kickoff_at = *scenario.kickoff_at;

  ReplayWriter replay;
  if (!command_line.replay_path.empty()) {
    // Opened before the match so that an unwritable path ends the program at once, not after a
    // full run.
    if (!replay.open(command_line.replay_path, options.field)) {
      std::cerr << "vandrel-practice: cannot write " << command_line.replay_path << '\n';
      return 1;
    }
    // The callback holds a reference, so replay is declared before server and outlives it.
    options.after_cycle = [&replay](const Match& match) { replay.record(match); };
  }

  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  Server server(options, std::move(scenario));
  if (!server.open(error)) {
    std::cerr << "vandrel-practice: " << error << '\n';
    return 1;
  }
  // Goes to stderr, which leaves stdout to the JSON summary.
  std::cerr << "practice: listening on " << options.host << ':' << server.port() << std::endl;

  const RunFacts facts = server.run(gInterrupted);
  std::cout << summary_json(server.match(), facts) << std::endl;
  // Each output below is tried even if an earlier one failed; one failure is enough for status 1.
  int status = facts.stop_reason == "no players" ? 1 : 0;
  if (!command_line.trace_path.empty() && !write_trace(server.match(), command_line.trace_path)) {
    std::cerr << "vandrel-practice: cannot write " << command_line.trace_path << '\n';
    status = 1;
  }
  if (!command_line.svg_path.empty() && !write_svg(server.match(), command_line.svg_path)) {
    std::cerr << "vandrel-practice: cannot write " << command_line.svg_path << '\n';
    status = 1;
  }
  if (!command_line.replay_path.empty() && !replay.finish(server.match())) {
    std::cerr << "vandrel-practice: cannot write " << command_line.replay_path << '\n';
    status = 1;
  }
  return status;
}
