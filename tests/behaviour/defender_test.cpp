// The defender through the real agent: its search, and its run at a ball within 3 m while it
// faces the opponent's half.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_game.h"

namespace {

using scenario::AfterHeadScan;
using scenario::ScriptedGame;

TEST(Defender, SearchesByEighthTurnsWhileTheBallIsUnseen) {
  ScriptedGame game(7);
  game.intoPlay().expectWalk(0, 0, 0.7853982);
  EXPECT_EQ(game.defender_machine().GetState(), defender::SEARCH_BALL);
}

TEST(Defender, TurnsToASeenBallWithin3mAndWalksItsDistance) {
  ScriptedGame game(7);
  game.beforeKickOff().seeBall(2.0, 0.5).intoPlay();
  game.expectWalk(0, 0, 0.5);
  EXPECT_EQ(game.defend_machine().GetState(), goto_ball_and_defend::ALIGN_BALL);
  game.finishWalk().expectWalk(2.0, 0, 0, 5);
  EXPECT_EQ(game.defend_machine().GetState(), goto_ball_and_defend::WALK);
}

TEST(Defender, OnTheRightItsConeFacesTheLeftGoal) {
  // Facing -x (heading 3.0 in the field frame, -0.14 in its own) it walks to the ball.
  ScriptedGame game(7, scenario::Right);
  game.beforeKickOff();
  EXPECT_NEAR(game.pose().x, 8.1, 1e-9);  // the beam's one decimal, mirrored
  game.standAt(game.pose().x, game.pose().y, 3.0).seeBall(2.0, 0).intoPlay();
  game.expectWalk(2.0, 0, 0, 60);
}

TEST(Defender, OnTheRightFacingPlusXItWaits) {
  ScriptedGame game(7, scenario::Right);
  game.beforeKickOff();
  game.standAt(game.pose().x, game.pose().y, 0.2).seeBall(1.0, 0).intoPlay();
  game.until([&] { return game.defender_machine().GetState() == defender::GOTO_BALL_AND_DEFEND; },
             30, "the defender goes for the ball");
  for (int i = 0; i < 10; ++i) {
    game.cycle();
    EXPECT_EQ(AfterHeadScan(game.answer()), "") << i;
  }
  EXPECT_FALSE(game.agent().walk_is_active());
}

struct ConeCase {
  double heading;
  double distance;
};

const ConeCase kOutOfReach[] = {
    {0.0, 3.5},  // too far
    {0.9, 1.0},  // facing more than 45 degrees off +x
};

TEST(Defender, OutOfReachItAlternatesBetweenAligningAndWalkingWithoutAStep) {
  for (const ConeCase& c : kOutOfReach) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << ", ball at " << c.distance);
    ScriptedGame game(7);
    game.beforeKickOff();
    game.standAt(game.pose().x, game.pose().y, c.heading).seeBall(c.distance, 0).intoPlay();
    game.until([&] { return game.defender_machine().GetState() == defender::GOTO_BALL_AND_DEFEND; },
               30, "the defender goes for the ball");
    int previous = game.defend_machine().GetState();
    for (int i = 0; i < 10; ++i) {
      game.cycle();
      EXPECT_NE(game.defend_machine().GetState(), previous) << i;
      EXPECT_EQ(AfterHeadScan(game.answer()), "") << i;
      previous = game.defend_machine().GetState();
    }
    EXPECT_FALSE(game.agent().walk_is_active());
  }
}

}  // namespace
