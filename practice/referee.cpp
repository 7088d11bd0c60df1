/*
 * Steps the play-mode state machine of a match once per cycle. Referee::update advances the game
 * clock, remembers the last touch, then acts on the current mode: it waits out a kick-off or
 * pause, or lets judge_ball look for goals and balls out of the field. Mode changes go through
 * enter, which stamps the time that the pauses are measured from. last_touch_ decides corners,
 * goal kicks and kick-ins, and next_kickoff_ carries the restarting side across the pause after a
 * goal.
 */
#include "practice/referee.h"

#include <algorithm>
#include <cmath>

namespace practice {

namespace {

// A goal kick restarts from the goal area, 1 m in front of the goal's centre.
constexpr double kGoalKickDistance = 1.0;

// kNone gives kLeft here, so a caller that may hold kNone has to treat it separately, as
// judge_ball does for kick-ins.
Team opponent(Team team) {
  return team == Team::kLeft ? Team::kRight : Team::kLeft;
}

PlayMode for_team(Team team, PlayMode left, PlayMode right) {
  return team == Team::kLeft ? left : right;
}

}  // namespace

const char* play_mode_text(PlayMode mode) {
  switch (mode) {
    case PlayMode::kBeforeKickOff:
      return "BeforeKickOff";
    case PlayMode::kKickOffLeft:
      return "KickOff_Left";
    case PlayMode::kKickOffRight:
      return "KickOff_Right";
    case PlayMode::kPlayOn:
      return "PlayOn";
    case PlayMode::kKickInLeft:
      return "KickIn_Left";
    case PlayMode::kKickInRight:
      return "KickIn_Right";
    case PlayMode::kCornerKickLeft:
      return "corner_kick_left";
    case PlayMode::kCornerKickRight:
      return "corner_kick_right";
    case PlayMode::kGoalKickLeft:
      return "goal_kick_left";
    case PlayMode::kGoalKickRight:
      return "goal_kick_right";
    case PlayMode::kGoalLeft:
      return "Goal_Left";
    case PlayMode::kGoalRight:
      return "Goal_Right";
  }
  return "";
}

const char* team_text(Team team) {
  switch (team) {
    case Team::kLeft:
      return "left";
    case Team::kRight:
      return "right";
    case Team::kNone:
      break;
  }
  return "";
}

bool Referee::beams_allowed() const {
  return mode_ == PlayMode::kBeforeKickOff || mode_ == PlayMode::kGoalLeft ||
         mode_ == PlayMode::kGoalRight;
}

bool Referee::ball_in_play() const {
  return mode_ == PlayMode::kPlayOn || mode_ == PlayMode::kKickOffLeft ||
         mode_ == PlayMode::kKickOffRight;
}

void Referee::enter(PlayMode mode, double now) {
  mode_ = mode;
  mode_since_ = now;
}

void Referee::update(double now, double dt, Ball& ball, Team touched_by) {
  // The clock also runs during goal and restart pauses. The cycle that leaves BeforeKickOff adds
  // nothing, because the mode is still the old one here.
  if (mode_ != PlayMode::kBeforeKickOff) game_time_ += dt;
  if (touched_by != Team::kNone) last_touch_ = touched_by;
  // The 1e-9 absorbs rounding in the times: a 3 s pause that comes out as 2.9999999999 still ends
  // in this cycle.
  const double in_mode = now - mode_since_ + 1e-9;
  switch (mode_) {
    case PlayMode::kBeforeKickOff:
      if (now + 1e-9 >= kickoff_at_) {
        kicked_off_at_ = now;
        enter(for_team(next_kickoff_, PlayMode::kKickOffLeft, PlayMode::kKickOffRight), now);
      }
      break;
    case PlayMode::kKickOffLeft:
    case PlayMode::kKickOffRight:
      // judge_ball still runs after this in the same cycle, so a ball that is already out
      // overrides PlayOn at once.
      if (touched_by != Team::kNone || in_mode >= kKickOffWait) enter(PlayMode::kPlayOn, now);
      judge_ball(now, ball);
      break;
    case PlayMode::kPlayOn:
      judge_ball(now, ball);
      break;
    case PlayMode::kGoalLeft:
    case PlayMode::kGoalRight:
      if (in_mode >= kGoalPause) {
        ball.place(0, 0);
        // Touches from before the goal must not decide a corner or kick-in after the new kick-off.
        last_touch_ = Team::kNone;
        enter(for_team(next_kickoff_, PlayMode::kKickOffLeft, PlayMode::kKickOffRight), now);
      }
      break;
    case PlayMode::kKickInLeft:
    case PlayMode::kKickInRight:
    case PlayMode::kCornerKickLeft:
    case PlayMode::kCornerKickRight:
    case PlayMode::kGoalKickLeft:
    case PlayMode::kGoalKickRight:
      if (in_mode >= kRestartPause) enter(PlayMode::kPlayOn, now);
      break;
  }
}

void Referee::judge_ball(double now, Ball& ball) {
  const double over_goal_line = std::fabs(ball.x) - field_.half_length;
  // The whole ball must be past the line, so a ball placed on it for a corner is not judged out
  // again.
  if (over_goal_line > kBallRadius) {
    // The goal line at positive x is the one the left team attacks.
    const Team attacker = ball.x > 0 ? Team::kLeft : Team::kRight;
    const double side = ball.x > 0 ? 1 : -1;
    if (std::fabs(ball.y) < field_.goal_half_width) {
      (attacker == Team::kLeft ? left_goals_ : right_goals_) += 1;
      goals_.push_back({attacker, now, game_time_});
      ball.vx = ball.vy = 0;
      // Holds the ball inside the goal's depth until update moves it to the centre after
      // kGoalPause.
      ball.x = side * std::min(std::fabs(ball.x), field_.half_length + kGoalDepth - kBallRadius);
      next_kickoff_ = opponent(attacker);
      enter(for_team(attacker, PlayMode::kGoalLeft, PlayMode::kGoalRight), now);
    } else if (last_touch_ == opponent(attacker)) {
      ball.place(side * field_.half_length, ball.y > 0 ? field_.half_width : -field_.half_width);
      enter(for_team(attacker, PlayMode::kCornerKickLeft, PlayMode::kCornerKickRight), now);
    } else {
      // Reached when the attackers touched the ball last or nobody did. With a half length of 10.5
      // it goes to x = 9.5 or -9.5.
      ball.place(side * (field_.half_length - kGoalKickDistance), 0);
      const Team defender = opponent(attacker);
      enter(for_team(defender, PlayMode::kGoalKickLeft, PlayMode::kGoalKickRight), now);
    }
    // The goal line is judged first, so a ball past both lines at a corner is never a kick-in.
    return;
  }
  if (std::fabs(ball.y) - field_.half_width > kBallRadius) {
    // The side that did not touch it last throws in; with no touch, the side whose half it is.
    Team thrower = opponent(last_touch_);
    if (last_touch_ == Team::kNone) thrower = ball.x < 0 ? Team::kLeft : Team::kRight;
    ball.place(std::clamp(ball.x, -field_.half_length, field_.half_length),
               ball.y > 0 ? field_.half_width : -field_.half_width);
    enter(for_team(thrower, PlayMode::kKickInLeft, PlayMode::kKickInRight), now);
  }
}

}  // namespace practice
