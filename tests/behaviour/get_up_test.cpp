// Falls during play: the get-up sequence through the real agent, stage by stage, with the motion
// bank slots it plays.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_game.h"

namespace {

using scenario::AfterHeadScan;
using scenario::kArmsAndLegsStopped;
using scenario::ScriptedGame;

constexpr int kBackToFront = 46;
constexpr int kFrontToStandUp = 47;
constexpr int kApproachCycles = 17;  // one keyframe approach

// A defender in play, waiting for a ball beyond 3 m without walking, so that no walk shares the
// keyframe approach with the get-up.
class GetUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.beforeKickOff().seeBall(5.0, 0).intoPlay().playOn(30);
    ASSERT_FALSE(game.agent().walk_is_active());
    ASSERT_EQ(game.play_on_machine().GetState(), play_on::PLAYING);
  }

  // Six readings confirm a fall; in that cycle the role is interrupted and only the arms and legs
  // are stopped.
  void ConfirmFall() {
    game.cycles(5);
    EXPECT_FALSE(game.agent().fallen);
    game.cycle();
    EXPECT_TRUE(game.agent().fallen);
    EXPECT_EQ(game.play_on_machine().GetState(), play_on::STAND_UP);
    EXPECT_EQ(AfterHeadScan(game.answer()), kArmsAndLegsStopped);
  }

  // The approach to the lying pose: 17 cycles of commands with two decimals, no sequential step.
  void ExpectLyingPoseApproach(int stage_after) {
    for (int i = 1; i <= kApproachCycles; ++i) {
      game.cycle();
      const std::string commands = AfterHeadScan(game.answer());
      EXPECT_NE(commands.find("(lae1 "), std::string::npos) << "cycle " << i;
      EXPECT_NE(commands.find('.'), std::string::npos) << "cycle " << i << ": " << commands;
      EXPECT_EQ(game.play_on_machine().move_id, i < kApproachCycles ? stage_after - 1 : stage_after)
          << "cycle " << i;
    }
    EXPECT_EQ(game.agent().motion_bank[kBackToFront].current_step, 0);
    EXPECT_EQ(game.agent().motion_bank[kFrontToStandUp].current_step, 0);
  }

  // Sequential playback of `slot`: each step held two cycles, whole-number speeds, then rewound.
  void ExpectSequentialPlayback(int slot, int stage_after) {
    const int height = game.agent().motion_bank[slot].height;
    ASSERT_GT(height, 0) << "slot " << slot;
    for (int i = 1; i <= 2 * height; ++i) {
      game.cycle();
      const std::string commands = AfterHeadScan(game.answer());
      EXPECT_NE(commands.find("(lle1 "), std::string::npos) << "cycle " << i;
      EXPECT_EQ(commands.find('.'), std::string::npos) << "cycle " << i << ": " << commands;
      if (i < 2 * height) {
        EXPECT_EQ(game.agent().motion_bank[slot].current_step, i / 2) << "cycle " << i;
      }
    }
    EXPECT_EQ(game.play_on_machine().move_id, stage_after);
    EXPECT_EQ(game.agent().motion_bank[slot].current_step, 0);
  }

  // Standing again: the role is chosen anew and acts one cycle later.
  void ExpectBackInPlay() {
    EXPECT_FALSE(game.agent().fallen);
    EXPECT_FALSE(game.agent().fallen_on_back);
    EXPECT_FALSE(game.agent().fallen_on_front);
    game.standUpright().cycle();
    EXPECT_EQ(game.play_on_machine().GetState(), play_on::PLAYING);
    EXPECT_EQ(AfterHeadScan(game.answer()), kArmsAndLegsStopped);
    EXPECT_EQ(game.playing_machine().GetState(), playing::INIT);
    game.cycle();
    EXPECT_EQ(game.playing_machine().GetState(), playing::DEFENDER);
    EXPECT_EQ(game.defender_machine().GetState(), defender::INIT);
    game.cycle();
    EXPECT_EQ(game.defender_machine().GetState(), defender::LOOK_FOR_BALL);
  }

  ScriptedGame game{7};
};

TEST_F(GetUpTest, OnTheBackItRollsOverThenStandsUpFromTheFront) {
  game.lieOnBack();
  ConfirmFall();
  EXPECT_TRUE(game.agent().fallen_on_back);
  ExpectLyingPoseApproach(1);
  ExpectSequentialPlayback(kBackToFront, 2);
  EXPECT_TRUE(game.agent().fallen_on_front);
  EXPECT_FALSE(game.agent().fallen_on_back);
  game.lieOnFront();
  ExpectLyingPoseApproach(3);
  ExpectSequentialPlayback(kFrontToStandUp, 0);
  ExpectBackInPlay();
}

TEST_F(GetUpTest, OnTheFrontItOnlyStandsUp) {
  game.lieOnFront();
  ConfirmFall();
  EXPECT_TRUE(game.agent().fallen_on_front);
  ExpectLyingPoseApproach(3);
  ExpectSequentialPlayback(kFrontToStandUp, 0);
  ExpectBackInPlay();
}

// Lying on the side, no lying flag comes: the player takes the lying pose (whose arms tip it
// over) and holds it; once it lies on its back the back sequence runs from its first stage.
TEST_F(GetUpTest, OnTheSideItTakesTheLyingPoseUntilItLiesOnItsBack) {
  game.lieOnSide();
  ConfirmFall();
  EXPECT_FALSE(game.agent().fallen_on_back);
  EXPECT_FALSE(game.agent().fallen_on_front);
  for (int i = 1; i <= 2 * kApproachCycles; ++i) {
    game.cycle();
    EXPECT_EQ(game.play_on_machine().GetState(), play_on::STAND_UP);
    EXPECT_NE(AfterHeadScan(game.answer()).find("(lae2 "), std::string::npos) << "cycle " << i;
    EXPECT_EQ(game.play_on_machine().move_id, 0) << "cycle " << i;
  }
  game.lieOnBack();
  ExpectLyingPoseApproach(1);
  EXPECT_TRUE(game.agent().fallen_on_back);
  ExpectSequentialPlayback(kBackToFront, 2);
  EXPECT_TRUE(game.agent().fallen_on_front);
}

}  // namespace
