// The practice server's ball and referee: rolling, pushing, and the play-mode sequence.
#include <gtest/gtest.h>

#include <cmath>

#include "practice/ball.h"
#include "practice/match.h"
#include "practice/referee.h"

namespace practice {
namespace {

// Holds only if each cycle is integrated exactly, including the last, in which the ball stops
// partway. Moving by the speed at the start of a 0.02 s cycle would overshoot by about v x 0.01 m,
// or 0.02 m at 2 m/s, far beyond the 1e-9 allowed.
TEST(PracticeBall, RollsToAStopAfterSpeedSquaredOverTwiceTheDeceleration) {
  for (double speed : {0.005, 0.5, 2.0}) {
    Ball ball;
    ball.place(1, 1);
    ball.vx = speed * 0.6;
    ball.vy = speed * 0.8;
    int cycles = 0;
    while ((ball.vx != 0 || ball.vy != 0) && cycles < 10000) {
      ball.roll(Match::kCycle);
      ++cycles;
    }
    const double a = kPlainBall.deceleration;
    const double distance = speed * speed / (2 * a);
    EXPECT_NEAR(ball.x, 1 + 0.6 * distance, 1e-9) << speed;
    EXPECT_NEAR(ball.y, 1 + 0.8 * distance, 1e-9) << speed;
    // At 0.6 m/s² a ball at 2 m/s needs 3.33 s, or 166.7 cycles, hence 167; at 0.005 m/s it stops
    // within the first. Taking off 1e-9 keeps a quotient a hair above a whole number from adding a
    // cycle.
    EXPECT_EQ(cycles, static_cast<int>(std::ceil(speed / a / Match::kCycle - 1e-9)));
  }
}

// Rolls measured on rcssserver3d (scripts/real-ball; 19 December 2026): the distance from where
// the ball was 0.2 s after a trainer command set it going at 1 and at 3 m/s, by then rolling at
// the speed given (fitted), every 0.4 s of monitor frames.
struct MeasuredRoll {
  double speed;
  double distance[10];  // at 0, 0.4, … 3.6 s
};
const MeasuredRoll kRealRolls[] = {
    {0.49, {0, 0.159, 0.264, 0.332, 0.377, 0.406, 0.425, 0.438, 0.446, 0.451}},
    {1.47, {0, 0.479, 0.792, 0.997, 1.131, 1.219, 1.276, 1.314, 1.338, 1.354}},
};

TEST(PracticeBall, TheMeasuredBallSlowsAsTheRealOneDidAndStops) {
  for (const MeasuredRoll& real : kRealRolls) {
    SCOPED_TRACE(real.speed);
    Ball ball;
    ball.physics = kMeasuredBall;
    ball.place(0, 0);
    ball.vx = -0.6 * real.speed;  // any way: the distance is what counts
    ball.vy = 0.8 * real.speed;
    for (int sample = 1; sample < 10; ++sample) {
      // Twenty cycles of 0.02 s span the 0.4 s between samples.
      for (int cycle = 0; cycle < 20; ++cycle) ball.roll(Match::kCycle);
      EXPECT_NEAR(std::hypot(ball.x, ball.y), real.distance[sample], 0.01) << sample;
      EXPECT_NEAR(ball.y, -ball.x * 4 / 3, 1e-9);
    }
    // A constant deceleration of 0.6 m/s² would have stopped it after v² / 1.2: 0.2 and 1.8 m.
    for (int cycle = 0; cycle < 500 && (ball.vx != 0 || ball.vy != 0); ++cycle) {
      ball.roll(Match::kCycle);
    }
    // A speed that shrinks in proportion to itself does not reach zero, so roll has to cut off a
    // small remainder. That leaves the path slightly short of speed / drag, which the 0.01 m
    // tolerance covers.
    EXPECT_EQ(ball.vx, 0);
    EXPECT_EQ(ball.vy, 0);
    EXPECT_NEAR(std::hypot(ball.x, ball.y), real.speed / kMeasuredBall.drag, 0.01);
  }
}

// A flat foot at the origin: its box spans x 0.03 ± 0.08, y ± 0.04, z 0 … 0.02. The ball's
// centre is 0.022 above the box, so the box's top edge meets it 0.035777 from the centre.
struct PushCase {
  const char* what;
  double ball_x, ball_y;  // ball before
  double foot_vx, foot_vy;
  double ball_vx0;
  bool touch;
  double x, y, vx, vy;  // ball after
};

// The box's front is at x = 0.11, so contact ends at 0.11 + 0.035777 = 0.145777 and an overlapping
// ball at 0.142 is moved out to there. The foot's speed along the normal is passed on 1.5 times,
// 0.5 giving 0.75 and 0.2 giving 0.3, without slowing a faster ball. Its sliding speed of 0.4 is
// not passed on.
const PushCase kPushes[] = {
    {"toes moving into it push it ahead, faster than the foot", 0.142, 0, 0.5, 0, 0, true, 0.145777,
     0, 0.75, 0},
    {"a still foot only moves it out of the way", 0.142, 0, 0, 0, 0, true, 0.145777, 0, 0, 0},
    {"a foot moving away does not pull it", 0.142, 0, -0.5, 0, 0, true, 0.145777, 0, 0, 0},
    {"a faster ball keeps its speed", 0.142, 0, 0.5, 0, 2.0, true, 0.145777, 0, 2.0, 0},
    {"the side of the foot pushes sideways only", 0.03, 0.072, 0.4, 0.2, 0, true, 0.03, 0.075777, 0,
     0.3},
    {"out of reach", 0.2, 0, 0.5, 0, 0, false, 0.2, 0, 0, 0},
};

// The flat foot at the origin meets a ball of `physics` as `c` says.
void expect_push(const PushCase& c, const BallPhysics& physics) {
  SCOPED_TRACE(c.what);
  Ball ball;
  ball.physics = physics;
  ball.place(c.ball_x, c.ball_y);
  ball.vx = c.ball_vx0;
  EXPECT_EQ(push_ball(ball, Pose{}, {c.foot_vx, c.foot_vy, 0}), c.touch);
  EXPECT_NEAR(ball.x, c.x, 1e-6);
  EXPECT_NEAR(ball.y, c.y, 1e-6);
  EXPECT_NEAR(ball.vx, c.vx, 1e-9);
  EXPECT_NEAR(ball.vy, c.vy, 1e-9);
}

TEST(PracticeBall, FeetPushTheBallAlongTheContactNormal) {
  for (const PushCase& c : kPushes) expect_push(c, kPlainBall);
}

// The measured ball meets the same flat foot; it rebounds off it, a still foot too.
const PushCase kMeasuredPushes[] = {
    {"toes moving into a still ball send it off at 1.2 times their speed", 0.142, 0, 0.5, 0, 0,
     true, 0.145777, 0, 0.6, 0},
    {"a ball rolling into a still foot bounces back, slowly", 0.142, 0, 0, 0, -1.0, true, 0.145777,
     0, 0.2, 0},
    {"a ball and a foot meeting head on", 0.142, 0, 0.5, 0, -1.0, true, 0.145777, 0, 0.8, 0},
    {"a ball rolling away faster than the foot keeps its speed", 0.142, 0, 0.5, 0, 2.0, true,
     0.145777, 0, 2.0, 0},
    {"a ball rolling past along the foot's side keeps going", 0.03, 0.072, 0, 0, 0.7, true, 0.03,
     0.075777, 0.7, 0},
};

TEST(PracticeBall, TheMeasuredBallReboundsOffTheFeetItMeets) {
  for (const PushCase& c : kMeasuredPushes) expect_push(c, kMeasuredBall);
}

TEST(PracticeBall, AFootLiftedAboveTheBallMissesIt) {
  Ball ball;
  ball.place(0.03, 0);
  // The sole is 1 mm above the ball's top, so even a moving foot must not touch it.
  const Pose lifted{Rot{}, {0, 0, 2 * kBallRadius + 0.001}};
  EXPECT_FALSE(push_ball(ball, lifted, {1, 0, 0}));
  // A foot coming down on it pushes it out through the nearer side.
  const Pose low{Rot{}, {0, 0, 0.05}};
  ball.place(0.05, 0.01);
  // From (0.05, 0.01) the side at y = 0.04 is 0.03 away and the toe edge at x = 0.11 is 0.06 away,
  // so the ball leaves sideways and x stays.
  EXPECT_TRUE(push_ball(ball, low, {0, 0, 0}));
  EXPECT_NEAR(ball.x, 0.05, 1e-9);
  EXPECT_GT(ball.y, 0.04);
}

TEST(PracticeBall, ATurnedFootPushesInItsOwnFrame) {
  Ball ball;
  ball.place(0, 0.142);  // ahead of a foot turned to face +y
  // The first push case turned by 90 degrees: the foot's velocity is given in field axes, and the
  // normal has to turn with the foot for 0.5 to become 0.75 along y.
  EXPECT_TRUE(push_ball(ball, Pose{rot_z(kPi / 2), {}}, {0, 0.5, 0}));
  EXPECT_NEAR(ball.y, 0.145777, 1e-6);
  EXPECT_NEAR(ball.vx, 0, 1e-9);
  EXPECT_NEAR(ball.vy, 0.75, 1e-9);
}

// A referee with its ball and the server's clock, driven cycle by cycle.
struct Refereed {
  explicit Refereed(double kickoff_at, const Field& field = Field{}, Team first = Team::kLeft)
      : referee(kickoff_at, field, first) {}

  // From the current time to `to` (server time), with `touch` touching the ball all along.
  void run(double to, Team touch = Team::kNone) {
    while (now + 1e-9 < to) {
      now += Match::kCycle;
      referee.update(now, Match::kCycle, ball, touch);
    }
  }

  Referee referee;
  Ball ball;
  double now = 0;
};

TEST(PracticeReferee, KickOffComesAtItsTimeAndPlayOnTwoSecondsLater) {
  Refereed game(3);
  game.run(2.98);
  EXPECT_EQ(game.referee.mode(), PlayMode::kBeforeKickOff);
  EXPECT_EQ(game.referee.game_time(), 0);
  EXPECT_TRUE(game.referee.beams_allowed());
  EXPECT_FALSE(game.referee.ball_in_play());
  game.run(3.0);
  EXPECT_EQ(game.referee.mode(), PlayMode::kKickOffLeft);
  EXPECT_NEAR(game.referee.kicked_off_at(), 3.0, 1e-9);
  EXPECT_FALSE(game.referee.beams_allowed());
  EXPECT_TRUE(game.referee.ball_in_play());
  game.run(4.98);
  EXPECT_EQ(game.referee.mode(), PlayMode::kKickOffLeft);
  game.run(5.0);
  EXPECT_EQ(game.referee.mode(), PlayMode::kPlayOn);
  EXPECT_NEAR(game.referee.game_time(), 2.0, 1e-9);
  EXPECT_STREQ(play_mode_text(game.referee.mode()), "PlayOn");
}

TEST(PracticeReferee, EitherSideCanKickOffTheHalf) {
  for (const Team first : {Team::kLeft, Team::kRight}) {
    Refereed game(3, Field{}, first);
    game.run(3);
    EXPECT_EQ(game.referee.mode(),
              first == Team::kLeft ? PlayMode::kKickOffLeft : PlayMode::kKickOffRight);
    // After a goal the conceding side kicks off, whoever began.
    game.run(5.5);
    game.ball.place(-10.6, 0);
    game.run(5.52);
    game.run(8.52);
    EXPECT_EQ(game.referee.mode(), PlayMode::kKickOffLeft);
  }
}

TEST(PracticeReferee, FirstTouchStartsPlay) {
  Refereed game(0);
  game.run(0.02);
  ASSERT_EQ(game.referee.mode(), PlayMode::kKickOffLeft);
  game.run(0.04, Team::kRight);
  EXPECT_EQ(game.referee.mode(), PlayMode::kPlayOn);
}

TEST(PracticeReferee, GoalsPauseThreeSecondsThenTheOtherSideKicksOff) {
  Refereed game(0);
  game.run(2.5);
  ASSERT_EQ(game.referee.mode(), PlayMode::kPlayOn);
  game.ball.place(10.5 + kBallRadius, 0.5);  // on the line: not yet wholly over it
  game.run(2.52);
  EXPECT_EQ(game.referee.mode(), PlayMode::kPlayOn);
  game.ball.place(10.55, 0.5);
  game.ball.vx = 1;
  game.run(2.54);
  EXPECT_EQ(game.referee.mode(), PlayMode::kGoalLeft);
  EXPECT_STREQ(play_mode_text(game.referee.mode()), "Goal_Left");
  EXPECT_EQ(game.referee.score(Team::kLeft), 1);
  EXPECT_EQ(game.ball.vx, 0);
  EXPECT_TRUE(game.referee.beams_allowed());
  EXPECT_FALSE(game.referee.ball_in_play());
  ASSERT_EQ(game.referee.goals().size(), 1u);
  EXPECT_NEAR(game.referee.goals()[0].time, 2.54, 1e-9);
  game.run(5.52);
  EXPECT_EQ(game.referee.mode(), PlayMode::kGoalLeft);
  game.run(5.54);
  EXPECT_EQ(game.referee.mode(), PlayMode::kKickOffRight);
  EXPECT_EQ(game.ball.x, 0);
  EXPECT_EQ(game.ball.y, 0);

  game.run(6, Team::kRight);
  game.ball.place(-10.6, -0.9);
  game.run(6.02);
  EXPECT_EQ(game.referee.mode(), PlayMode::kGoalRight);
  EXPECT_EQ(game.referee.score(Team::kRight), 1);
  game.run(9.02);
  EXPECT_EQ(game.referee.mode(), PlayMode::kKickOffLeft);
}

struct OutCase {
  const char* what;
  double x, y;
  Team last_touch;
  PlayMode mode;
  double placed_x, placed_y;
};

// A kick-in goes to the team that did not touch last, at the x where the ball left. Beyond a goal
// line the attackers' touch gives a goal kick 1 m in front of the goal, 10.5 - 1 = 9.5, and the
// defenders' own touch a corner on the side where it went out, so y = -3 leads to -7.
const OutCase kOuts[] = {
    {"over the side line after the left team's touch", 3, 7.1, Team::kLeft, PlayMode::kKickInRight,
     3, 7},
    {"over the other side line after the right team's touch", -4, -7.2, Team::kRight,
     PlayMode::kKickInLeft, -4, -7},
    {"beside the right goal after the left team's touch", 10.6, 3, Team::kLeft,
     PlayMode::kGoalKickRight, 9.5, 0},
    {"beside the right goal after the right team's touch", 10.6, -3, Team::kRight,
     PlayMode::kCornerKickLeft, 10.5, -7},
    {"beside the left goal after the right team's touch", -10.6, 2, Team::kRight,
     PlayMode::kGoalKickLeft, -9.5, 0},
};

TEST(PracticeReferee, BallsLeavingTheFieldAreBroughtBack) {
  for (const OutCase& c : kOuts) {
    SCOPED_TRACE(c.what);
    Refereed game(0);
    game.run(0.04, c.last_touch);
    game.run(2.5);
    ASSERT_EQ(game.referee.mode(), PlayMode::kPlayOn);
    game.ball.place(c.x, c.y);
    game.ball.vx = 1;
    game.run(2.52);
    EXPECT_EQ(game.referee.mode(), c.mode);
    EXPECT_NEAR(game.ball.x, c.placed_x, 1e-9);
    EXPECT_NEAR(game.ball.y, c.placed_y, 1e-9);
    EXPECT_EQ(game.ball.vx, 0);
    EXPECT_FALSE(game.referee.beams_allowed());
    EXPECT_FALSE(game.referee.ball_in_play());
    game.run(3.5);
    EXPECT_EQ(game.referee.mode(), c.mode);
    game.run(3.52);  // a second of pause
    EXPECT_EQ(game.referee.mode(), PlayMode::kPlayOn);
  }
}

// On the field of current servers the lines, posts and restart spots move out with the field.
const OutCase kOutsOnTheWideField[] = {
    {"between the wider posts", 15.05, 1.04, Team::kLeft, PlayMode::kGoalLeft, 15.05, 1.04},
    {"into the left goal", -15.1, -0.5, Team::kLeft, PlayMode::kGoalRight, -15.1, -0.5},
    {"past the narrow field's goal line", 10.6, 0, Team::kLeft, PlayMode::kPlayOn, 10.6, 0},
    {"past the narrow field's side line", 3, 7.1, Team::kLeft, PlayMode::kPlayOn, 3, 7.1},
    {"over the side line", 3, 10.1, Team::kLeft, PlayMode::kKickInRight, 3, 10},
    {"beside the right goal", 15.1, 3, Team::kLeft, PlayMode::kGoalKickRight, 14, 0},
    {"beside the left goal after the left team's touch", -15.1, 3, Team::kLeft,
     PlayMode::kCornerKickRight, -15, 10},
};

TEST(PracticeReferee, JudgesTheBallOnTheFieldItWasGiven) {
  const Field wide({30, 20, 2.1f});
  for (const OutCase& c : kOutsOnTheWideField) {
    SCOPED_TRACE(c.what);
    Refereed game(0, wide);
    game.run(0.04, c.last_touch);
    game.run(2.5);
    game.ball.place(c.x, c.y);
    game.run(2.52);
    EXPECT_EQ(game.referee.mode(), c.mode);
    EXPECT_NEAR(game.ball.x, c.placed_x, 1e-6);
    EXPECT_NEAR(game.ball.y, c.placed_y, 1e-6);
  }
}

TEST(PracticeReferee, ModeTextsAreTheServers) {
  const struct {
    PlayMode mode;
    const char* text;
  } kTexts[] = {
      {PlayMode::kBeforeKickOff, "BeforeKickOff"},
      {PlayMode::kKickOffLeft, "KickOff_Left"},
      {PlayMode::kKickOffRight, "KickOff_Right"},
      {PlayMode::kKickInLeft, "KickIn_Left"},
      {PlayMode::kKickInRight, "KickIn_Right"},
      {PlayMode::kGoalLeft, "Goal_Left"},
      {PlayMode::kGoalRight, "Goal_Right"},
      {PlayMode::kCornerKickLeft, "corner_kick_left"},
      {PlayMode::kCornerKickRight, "corner_kick_right"},
      {PlayMode::kGoalKickLeft, "goal_kick_left"},
      {PlayMode::kGoalKickRight, "goal_kick_right"},
  };
  // The spelling is mixed, with kick-ins capitalised and corner kicks in lower case, and it is
  // compared exactly.
  for (const auto& t : kTexts) EXPECT_STREQ(play_mode_text(t.mode), t.text);
}

TEST(PracticeReferee, TheHalfEndsAfterThreeHundredSecondsOfGameTime) {
  Refereed game(1);
  game.run(300.98);
  EXPECT_FALSE(game.referee.half_over());
  game.run(301.0);
  EXPECT_TRUE(game.referee.half_over());
}

}  // namespace
}  // namespace practice
