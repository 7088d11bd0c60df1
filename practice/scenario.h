// Scenarios: a situation set up in a few lines of JSON (see README.md for the format), with
// events at given times and conditions that end the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "practice/match.h"

namespace practice {

struct RobotRef {
  Team team = Team::kLeft;
  int unum = 0;
};

struct Placement {
  RobotRef robot;
  double x = 0, y = 0, heading_deg = 0;
};

struct ScenarioEvent {
  enum class Kind { kKnock, kBall, kPlace, kDisconnect };
  double at = 0;
  Kind kind = Kind::kBall;
  RobotRef robot;
  Posture onto = Posture::kLyingOnBack;  // knock
  double x = 0, y = 0, vx = 0, vy = 0;   // ball, place
  double heading_deg = 0;                // place
};

struct StopCondition {
  enum class Kind { kGoal, kTime, kNear };
  Kind kind = Kind::kTime;
  Team goal_by = Team::kNone;  // kNone: any goal
  double time = 0;
  RobotRef robot;
  double x = 0, y = 0, within = 0;
};

struct Scenario {
  std::optional<double> duration, kickoff_at;
  std::optional<Ball> ball;       // where the ball lies at the start
  std::vector<Placement> robots;  // placed at the kick-off, over their own beams
  std::vector<ScenarioEvent> events;
  std::vector<StopCondition> stops;
};

// Reads a scenario; on failure returns false with a one-line reason in `error`.
bool parse_scenario(const std::string& json_text, Scenario& out, std::string& error);
bool load_scenario(const std::string& path, Scenario& out, std::string& error);

// Plays a scenario's events into a match at their times.
class ScenarioRunner {
 public:
  explicit ScenarioRunner(Scenario scenario) : scenario_(std::move(scenario)) {}

  // Before the first cycle.
  void start(Match& match);
  // Before each cycle's step: the events that are due. Returns the bodies whose connections
  // must be closed.
  std::vector<int> apply_due(Match& match);
  // The condition that ends the run now ("goal", "time", "near"), or an empty text.
  std::string stop_reason(const Match& match) const;

 private:
  int body_of(const Match& match, const RobotRef& robot, const char* what) const;

  Scenario scenario_;
  size_t next_event_ = 0;
  bool placed_at_kickoff_ = false;
};

}  // namespace practice
