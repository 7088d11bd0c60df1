// The goalkeeper and the midfielder through the real agent: side-steps to the ball's y, and
// their bands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/scripted_game.h"

namespace {

using scenario::AfterHeadScan;
using scenario::ScriptedGame;

TEST(Goalkeeper, SideStepsToTheBallsYOneWalkAfterAnother) {
  ScriptedGame game(1);
  game.beforeKickOff().standAt(-10.5, 0.5, 0).ballAt(-7, -0.3).intoPlay();
  game.expectWalk(0, -0.8, 0);
  EXPECT_EQ(game.goalkeeper_machine().GetState(), goalkeeper::TRANSLATE_AS_Y_BALL);
  // On the ball's y now, the next step follows at once and is small (the player's belief lags a
  // few cycles behind a move).
  game.finishWalk().awaitWalk(1);
  EXPECT_LT(std::fabs(game.agent().walk_s), 0.1);
}

// Sideways is to the robot's left: for a right team, facing -x, that is towards -y.
TEST(Goalkeeper, OnTheRightItGuardsTheRightGoalAndStepsMirrored) {
  ScriptedGame game(1, scenario::Right);
  game.beforeKickOff();
  EXPECT_NEAR(game.pose().x, 10.5, 1e-9);
  EXPECT_NEAR(game.pose().heading, scenario::kPi, 1e-3);
  game.standAt(10.5, 0.5, scenario::kPi).ballAt(7, -0.3).intoPlay();
  game.expectWalk(0, 0.8, 0);
  game.finishWalk();
  EXPECT_NEAR(game.pose().y, -0.3, 1e-3);
  EXPECT_NEAR(game.pose().x, 10.5, 1e-3);
}

TEST(Goalkeeper, OnTheWideFieldItsBandFollowsTheGoal) {
  ScriptedGame game(1);
  game.onField({30, 20, 2.1f}).beforeKickOff();
  EXPECT_NEAR(game.pose().x, -15, 1e-9);
  // 0.92 lies outside 0.9 but inside 0.9 x 1.05 = 0.945.
  game.standAt(-15, 0.92, 0).ballAt(-12, 0.2).intoPlay();
  game.expectWalk(0, -0.72, 0);
}

TEST(Goalkeeper, OutsideItsBandItStaysPutCycleAfterCycle) {
  ScriptedGame game(1);
  game.beforeKickOff().standAt(-10.5, 1.0, 0).ballAt(-7, 0).intoPlay();
  game.until([&] { return game.agent().init_pose_done; }, 30, "the keeper stands");
  for (int i = 0; i < 30; ++i) {
    game.cycle();
    if (i < 2) continue;  // init and look_for_ball are left one cycle each
    EXPECT_EQ(game.goalkeeper_machine().GetState(), goalkeeper::TRANSLATE_AS_Y_BALL) << i;
    EXPECT_EQ(AfterHeadScan(game.answer()), "") << i;
  }
  EXPECT_FALSE(game.agent().walk_is_active());
}

TEST(Midfield, SideStepsToTheBallsYAtOnce) {
  ScriptedGame game(4);  // at (-5, -0.7)
  game.beforeKickOff().ballAt(-2, 1.0).intoPlay();
  game.expectWalk(0, 1.7, 0, 3);  // init and look_for_ball take one cycle each
  EXPECT_EQ(game.midfield_machine().GetState(), midfield::TRANSLATE_AS_Y_BALL);
  EXPECT_FALSE(game.agent().init_pose_done);  // no standing-pose start
}

TEST(Midfield, OnTheRightItStepsMirrored) {
  ScriptedGame game(4, scenario::Right);  // at (5, 0.7) in the field frame
  game.beforeKickOff().ballAt(2, -1.0).intoPlay();
  game.expectWalk(0, 1.7, 0, 3);
}

TEST(Midfield, OutsideItsBandItAlternatesWithoutWalking) {
  ScriptedGame game(4);
  game.beforeKickOff().standAt(-5, 6.5, 0).ballAt(-2, 6.5).intoPlay().cycles(2);
  int previous = game.midfield_machine().GetState();
  for (int i = 0; i < 10; ++i) {
    game.cycle();
    const int state = game.midfield_machine().GetState();
    EXPECT_NE(state, previous) << i;
    EXPECT_TRUE(state == midfield::LOOK_FOR_BALL || state == midfield::TRANSLATE_AS_Y_BALL) << i;
    EXPECT_EQ(AfterHeadScan(game.answer()), "") << i;
    previous = state;
  }
  EXPECT_FALSE(game.agent().walk_is_active());
}

}  // namespace
