// The game phases through the real agent: placement, settling, kick-off, goals, a new half.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_game.h"

namespace {

using scenario::EndsWith;
using scenario::kArmsAndLegsStopped;
using scenario::Left;
using scenario::Right;
using scenario::ScriptedGame;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct BeamCase {
  int unum;
  const char* beam;
};

// Places are in the team's own half, x negative, and carry one decimal: number 6 belongs at
// -8.076923 and beams to -8.1.
const BeamCase kBeams[] = {
    {1, "(beam -10.5 0.0 0.0)"}, {2, "(beam -0.4 0.0 0.0)"}, {5, "(beam -3.5 -1.8 0.0)"},
    {6, "(beam -8.1 1.3 0.0)"},  {9, "(beam -6.6 0.7 0.0)"}, {10, "(beam -6.5 -1.0 0.0)"},
};

TEST(GamePhase, TheFirstCycleBeamsToTheFormationPlaceAndNothingElse) {
  for (const BeamCase& c : kBeams) {
    ScriptedGame game(c.unum);
    game.beforeKickOff();
    EXPECT_EQ(game.root().GetState(), hfsm::BEFOREKICK_OFF);
    // Only the end of the answer is compared, as head commands may come before the beam.
    EXPECT_TRUE(EndsWith(game.answer(), c.beam)) << c.unum << ": " << game.answer();
    EXPECT_FALSE(Contains(game.answer(), "(lae1 0)")) << c.unum;
    game.beforeKickOff(5);
    EXPECT_FALSE(Contains(game.answer(), "(beam")) << c.unum;
  }
}

// Phase 1 lasts through 51 cycles and the next one gives 2. The believed x then moves from
// -8.076923 to -8.1, a step of about 0.023, so the tolerance of 0.01 tells the seen place from the
// formation place.
TEST(GamePhase, ThePlayerSettlesInTheFiftySecondCycleAndThenSeesWhereItIs) {
  ScriptedGame game(6);
  game.beforeKickOff(51);
  EXPECT_EQ(game.agent().phase, 1);
  EXPECT_FLOAT_EQ(game.agent().self_x, -8.076923f);  // the formation place, not yet seen
  game.beforeKickOff();
  EXPECT_EQ(game.agent().phase, 2);
  game.beforeKickOff(5);
  EXPECT_NEAR(game.agent().self_x, -8.1, 0.01);  // where the beam put it
  EXPECT_EQ(game.root().GetState(), hfsm::BEFOREKICK_OFF);
}

struct KickOffCase {
  scenario::Side team;
  scenario::Side kick_off;
  bool plays_at_once;
};

// A team plays at once exactly when the kick-off is its own; all four pairings of sides are
// listed.
const KickOffCase kKickOffs[] = {
    {Left, Left, true},
    {Left, Right, false},
    {Right, Right, true},
    {Right, Left, false},
};

TEST(GamePhase, TheKickingSidePlaysAtOnceTheOtherWhenPlayGoesOn) {
  for (const KickOffCase& c : kKickOffs) {
    SCOPED_TRACE(testing::Message() << "team " << c.team << ", kick-off " << c.kick_off);
    ScriptedGame game(6, c.team);
    // Sixty cycles are more than the 52 that settling takes, so only the kick-off side can hold
    // the player back.
    game.beforeKickOff(60);
    ASSERT_EQ(game.agent().side_number, c.team == Left ? 0 : 1);
    game.kickOff(c.kick_off);
    // Both sides pass through KICK_OFF first; the difference shows in the cycles after it.
    EXPECT_EQ(game.root().GetState(), hfsm::KICK_OFF);
    game.kickOff(c.kick_off, 5);
    EXPECT_EQ(game.root().GetState() == hfsm::PLAY_ON, c.plays_at_once);
    game.playOn();
    EXPECT_EQ(game.root().GetState(), hfsm::PLAY_ON);
  }
}

// "GameOver" leaves play_mode at 0. The root goes on to KICK_OFF without a beam and stays there
// for 30 cycles, until a mode it knows arrives.
TEST(GamePhase, WithoutAKnownPlayModeTheRootWaitsInKickOff) {
  ScriptedGame game(6);
  game.referee("GameOver", 30);
  EXPECT_EQ(game.agent().play_mode, 0);
  EXPECT_EQ(game.root().GetState(), hfsm::KICK_OFF);
  EXPECT_FALSE(Contains(game.answer(), "(beam"));
  game.playOn();
  EXPECT_EQ(game.root().GetState(), hfsm::PLAY_ON);
}

// A goal keeps phase at 2, so unlike a new placement it needs no second settling: PLAYING is
// reached two PlayOn cycles after the kick-off.
TEST(GamePhase, AfterAGoalEveryCycleBeamsAndStopsEveryJointUntilTheKickOff) {
  ScriptedGame game(6);
  game.intoPlay().playOn(10);
  game.goal(Left);
  EXPECT_EQ(game.root().GetState(), hfsm::GOAL_LEFT_OR_RIGHT);
  EXPECT_FALSE(Contains(game.answer(), "(beam"));  // the cycle of the transition does nothing
  for (int i = 0; i < 5; ++i) {
    game.goal(Left);
    EXPECT_TRUE(
        EndsWith(game.answer(), "(beam -8.1 1.3 0.0)(he1 0) (he2 0) " + kArmsAndLegsStopped))
        << game.answer();
    // Both values must hold still however long the goal mode lasts, hence the check in each of the
    // five cycles.
    EXPECT_EQ(game.agent().phase, 2);
    EXPECT_EQ(game.agent().mCounter, 1);
  }
  game.kickOff(Right);
  EXPECT_EQ(game.root().GetState(), hfsm::KICK_OFF);
  game.playOn();
  EXPECT_EQ(game.root().GetState(), hfsm::PLAY_ON);
  game.playOn();
  EXPECT_EQ(game.play_on_machine().GetState(), play_on::PLAYING);  // settled already
}

TEST(GamePhase, BeforeKickOffDuringPlayPlacesThePlayerAgainAtOnce) {
  ScriptedGame game(6);
  game.intoPlay().playOn(10);
  // A step in the middle of a motion, so that the 0 expected below proves the placement rewinds
  // this slot.
  game.agent().motion_bank[46].current_step = 7;
  // Kept to show that the root leaves play before the role machine gets a turn in the cycle of the
  // new mode.
  const int role_state = game.defender_machine().GetState();
  game.beforeKickOff();
  EXPECT_EQ(game.root().GetState(), hfsm::BEFOREKICK_OFF);
  EXPECT_TRUE(EndsWith(game.answer(), "(beam -8.1 1.3 0.0)" + kArmsAndLegsStopped))
      << game.answer();
  EXPECT_EQ(game.agent().phase, 1);
  EXPECT_EQ(game.agent().motion_bank[46].current_step, 0);
  EXPECT_EQ(game.defender_machine().GetState(), role_state);  // not applied in that cycle
  // The placing cycle counts too: 1 + 50 makes 51 cycles in phase 1, and the next is the
  // fifty-second, as at the start of a game.
  game.beforeKickOff(50);
  EXPECT_FALSE(Contains(game.answer(), "(beam"));
  EXPECT_EQ(game.agent().phase, 1);
  game.beforeKickOff();
  EXPECT_EQ(game.agent().phase, 2);
}

}  // namespace
