// The striker through the real agent: searching, approaching, aligning and shooting.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_game.h"
#include "walk/walk.h"

namespace {

using scenario::ScriptedGame;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr double kQuarterTurn = 1.5707964;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A ball lost during a walk does not cut the walk short; once the head scan has swept without
// it and the walk is over, the striker looks for it and turns to search.
TEST(Striker, WalksToABallStraightAheadAndSearchesOnceItIsLost) {
  ScriptedGame game(3);
  game.beforeKickOff(60).kickOff(scenario::Left).playOn().seeBall(2.0, 0).expectWalk(1.9, 0, 0);
  game.removeBall().finishWalk();
  EXPECT_FALSE(game.agent().last_head_scan_swap_ball_seen);
  EXPECT_EQ(game.striker_machine().GetState(), striker::GOTO_BALL);
  game.cycle();
  EXPECT_EQ(game.striker_machine().GetState(), striker::LOOK_FOR_BALL);
  game.expectWalk(0, 0, kQuarterTurn, 3);
  EXPECT_EQ(game.striker_machine().GetState(), striker::SEARCH_FOR_BALL);
}

TEST(Striker, SearchesByQuarterTurnsUntilTheBallComesIntoView) {
  ScriptedGame game(3);  // at (-3, 1.75), facing +x
  game.ballAt(-6, 1.75).intoPlay();
  CaptureStderr();
  game.expectWalk(0, 0, kQuarterTurn);
  EXPECT_TRUE(
      Contains(GetCapturedStderr(),
               "walk_isiactive:0 last_head_scan_swap_ball_seen:0 head_scan_swap_ball_unseen:"));
  EXPECT_EQ(game.striker_machine().GetState(), striker::SEARCH_FOR_BALL);
  EXPECT_EQ(game.search_machine().GetState(), search_for_ball::ROTATE_FOR_SEARCH);

  game.finishWalk().expectWalk(0, 0, kQuarterTurn, 1);  // still out of view: at once the next
  game.finishWalk();                                    // facing the ball now
  game.until([&] { return game.striker_machine().GetState() == striker::GOTO_BALL; }, 5,
             "the striker goes for the ball");
  EXPECT_FALSE(game.walk_started());
  game.expectWalk(0.95 * 2.8, 0, 0, 5);
  EXPECT_EQ(game.goto_ball_machine().GetState(), goto_ball::WALK_TO_APPROACH_TO_BALL);
}

TEST(Striker, TurnsTowardsTheBallThenWalksNinetyFivePercentOfTheWay) {
  ScriptedGame game(3);
  game.beforeKickOff().seeBall(2.0, 0.5).intoPlay();
  int turns = 0;
  for (game.awaitWalk(); game.agent().walk_f == 0 && turns < 5; game.awaitWalk()) {
    NaoBehavior& agent = game.agent();
    EXPECT_EQ(game.goto_ball_machine().GetState(), goto_ball::ROTATE_TO_APPROACH_TO_BALL);
    // by the ball's bearing from where the head looks, not from the body
    const double head_yaw = agent.GetJointAngleRad(NaoBehavior::hj1);
    EXPECT_NEAR(agent.rot_angle, agent.GetAlignBallAngle_Rel() - head_yaw, 1e-5);
    if (turns == 0) {
      EXPECT_GT(head_yaw, 0.05);  // the head follows the ball
    }
    ++turns;
    game.finishWalk();
  }
  EXPECT_GE(turns, 1);
  EXPECT_EQ(game.goto_ball_machine().GetState(), goto_ball::WALK_TO_APPROACH_TO_BALL);
  EXPECT_NEAR(game.agent().walk_f, 1.9, 1e-3);
  EXPECT_EQ(game.agent().walk_s, 0);
  EXPECT_EQ(game.agent().rot_angle, 0);
  game.cycles(18);
  EXPECT_NEAR(game.agent().walk_gen->tsup, 0.24, 1e-6);
}

TEST(Striker, ShootsThroughTheBallWhenItsHeadingPassesThroughTheGoal) {
  ScriptedGame game(3);
  game.beforeKickOff().standAt(8, 0.5, 0).seeBall(0.2, 0.1).intoPlay();
  CaptureStderr();
  game.expectWalk(1.2, 0, 0);
  const std::string traces = GetCapturedStderr();
  EXPECT_EQ(game.goto_ball_machine().GetState(), goto_ball::SHOOT);
  EXPECT_EQ(game.shoot_machine().GetState(), shoot::REAL_SHOOT);
  EXPECT_TRUE(Contains(traces, " IsAlignForRotateAndShoot OK \n"));
  EXPECT_TRUE(Contains(traces, "[" + std::to_string(game.agent().cycle) +
                                   "]shoot::what_to_do_in_state_real_shoot() LOCAL_INIT\n"))
      << traces;
  EXPECT_FLOAT_EQ(game.agent().align_side_step, 0.15f);
  // Into the walk start pose, then the generator starts with steps of 0.17 s (which it rounds to
  // whole samples): shorter than the 0.24 s of every other walk.
  game.cycles(18);
  EXPECT_LT(game.agent().walk_gen->tsup, 0.2);
}

TEST(Striker, SideStepsFirstWhenItsHeadingMissesTheGoal) {
  ScriptedGame game(3);
  game.beforeKickOff().standAt(8, 1.2, 0).seeBall(0.2, 0.1).intoPlay();
  game.expectWalk(0, 0, 0);  // no alignment has succeeded yet: a side step of 0
  EXPECT_EQ(game.shoot_machine().GetState(), shoot::ALIGN_TO_GOAL);
  game.standAt(8, 0.5, 0).seeBall(0.2, 0.1);  // as if the step had brought it in line
  game.finishWalk().expectWalk(1.2, 0, 0, 5);
  EXPECT_EQ(game.shoot_machine().GetState(), shoot::REAL_SHOOT);
}

// The ball approach's and the shot's tunables: each moves only what its name says.
TEST(Striker, TunedApproachAndShotMoveTheirThresholdsAndWalks) {
  Tunables tuned;
  tuned.behaviour.ball_close_distance = 0.4;
  tuned.behaviour.ball_aligned_angle = 0.3;
  tuned.behaviour.shot_run_through = 2.0;
  tuned.behaviour.approach_share = 0.8;
  tuned.motion.align_side_step = 0.1;
  {
    // 0.35 m away and 0.2 rad off: far and misaligned as designed, close and aligned here.
    ScriptedGame game(3, scenario::Left, tuned);
    game.beforeKickOff().standAt(8, 0.5, 0).seeBall(0.35, 0.2).intoPlay();
    game.expectWalk(0.35 + 2.0, 0, 0);
    EXPECT_EQ(game.shoot_machine().GetState(), shoot::REAL_SHOOT);
    EXPECT_FLOAT_EQ(game.agent().align_side_step, 0.1f);
  }
  {
    ScriptedGame game(3, scenario::Left, tuned);
    game.beforeKickOff().seeBall(2.0, 0).intoPlay();
    game.expectWalk(0.8 * 2.0, 0, 0);
  }
}

// As designed a heading that misses the goal keeps the side step of the last heading that hit
// it (none yet: 0). Tuned, the miss itself picks the side: to its own side of the goal, so that
// turning back to the ball swings the heading across the mouth.
TEST(Striker, TunedSideStepFollowsWhereTheHeadingMisses) {
  Tunables tuned;
  tuned.motion.align_side_from_miss = 1;
  struct Case {
    scenario::Side side;
    double x, y, heading, sideways;
  } const cases[] = {
      {scenario::Left, 8, 1.2, 0, 0.15},  // misses to the left of the goal: step left
      {scenario::Left, 8, -1.2, 0, -0.15},
      {scenario::Left, 8, 0.5, -0.6, -0.15},       // aimed past the right post
      {scenario::Right, -8, 1.2, 3.14159, -0.15},  // facing -x, +y is the robot's right
  };
  for (const Case& c : cases) {
    ScriptedGame game(3, c.side, tuned);
    game.beforeKickOff().standAt(c.x, c.y, c.heading).seeBall(0.2, 0.1).intoPlay();
    game.expectWalk(0, c.sideways, 0);
    EXPECT_EQ(game.shoot_machine().GetState(), shoot::ALIGN_TO_GOAL) << c.x << " " << c.y;
  }
}

// A fall in the middle of a search turn: after the get-up the striker goes back to the same turn
// and continues it; it does not ask for a new walk while the old one runs.
TEST(Striker, AfterAGetUpTheInterruptedSearchTurnIsContinued) {
  ScriptedGame game(3);
  game.ballAt(-6, 1.75).intoPlay().awaitWalk().cycles(30);
  ASSERT_TRUE(game.agent().walk_is_active());
  game.lieOnFront().until([&] { return game.agent().fallen; }, 10, "the fall is confirmed");
  game.until([&] { return !game.agent().fallen; }, 1000, "the robot is up again");
  game.standUpright().until(
      [&] { return game.search_machine().GetState() == search_for_ball::ROTATE_FOR_SEARCH; }, 10,
      "the search turn is taken up again");
  EXPECT_TRUE(game.agent().rotate_for_search_local_init);
  const double heading = game.pose().heading;
  game.until([&] { return !game.agent().walk_is_active() || game.walk_started(); }, 3000,
             "the turn ends");
  EXPECT_FALSE(game.walk_started());
  EXPECT_NEAR(game.pose().heading, heading + kQuarterTurn, 1e-6);
}

}  // namespace
