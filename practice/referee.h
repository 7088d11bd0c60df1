// The referee: play modes, game time, kick-offs, goals, and the ball going out of the field.
#pragma once

#include <vector>

#include "practice/ball.h"
#include "practice/field.h"

namespace practice {

enum class PlayMode {
  kBeforeKickOff,
  kKickOffLeft,
  kKickOffRight,
  kPlayOn,
  kKickInLeft,
  kKickInRight,
  kCornerKickLeft,
  kCornerKickRight,
  kGoalKickLeft,
  kGoalKickRight,
  kGoalLeft,
  kGoalRight,
};

// The text the server sends for a mode, exactly as a real server spells it.
const char* play_mode_text(PlayMode mode);

enum class Team { kNone, kLeft, kRight };

const char* team_text(Team team);  // "left", "right", or "" for none

struct GoalRecord {
  Team scorer;
  double time;  // server time
  double game_time;
};

class Referee {
 public:
  static constexpr double kHalfTime = 300;   // game time of one half
  static constexpr double kKickOffWait = 2;  // kick-off without a touch: play on after this
  static constexpr double kGoalPause = 3;
  static constexpr double kRestartPause = 1;  // kick-in, corner and goal kick

  explicit Referee(double kickoff_at, const Field& field = Field{},
                   Team first_kickoff = Team::kLeft)
      : kickoff_at_(kickoff_at), field_(field), next_kickoff_(first_kickoff) {}

  PlayMode mode() const { return mode_; }
  double mode_since() const { return mode_since_; }
  double game_time() const { return game_time_; }
  int score(Team team) const { return team == Team::kLeft ? left_goals_ : right_goals_; }
  const std::vector<GoalRecord>& goals() const { return goals_; }
  bool half_over() const { return game_time_ >= kHalfTime - 1e-9; }
  // Time at which the game left BeforeKickOff, or a negative value before.
  double kicked_off_at() const { return kicked_off_at_; }

  // Robots may place themselves: before the kick-off and after a goal.
  bool beams_allowed() const;
  // The ball can be moved by the robots: at kick-off and in play.
  bool ball_in_play() const;

  // Ends one cycle: `now` is the server time after it, `touched_by` the team whose robot
  // touched the ball in it (kNone if nobody did). Changes the mode and may place the ball.
  void update(double now, double dt, Ball& ball, Team touched_by);

 private:
  void enter(PlayMode mode, double now);
  void judge_ball(double now, Ball& ball);

  double kickoff_at_;
  Field field_;
  PlayMode mode_ = PlayMode::kBeforeKickOff;
  double mode_since_ = 0;
  double game_time_ = 0;
  double kicked_off_at_ = -1;
  Team last_touch_ = Team::kNone;
  Team next_kickoff_;
  int left_goals_ = 0, right_goals_ = 0;
  std::vector<GoalRecord> goals_;
};

}  // namespace practice
