// Single machines of the real tree, one application each, with the agent's beliefs set directly:
// the order in which walk flags and the world model decide, and the boundaries of the thresholds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "agent/nao_behavior.h"
#include "behaviour/hfsm.h"
#include "motion/keyframe_playback.h"
#include "motion/walk_request.h"

namespace {

constexpr double kPi = 3.141592653589793;

class MachineRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessWideState(); }
  void TearDown() override { ResetProcessWideState(); }

  static void ResetProcessWideState() {
    ResetKeyframePlayback();
    ResetWalkRequestSequence();
  }

  // The ball as the last sweep saw it: `distance` away, `bearing` radians off the body's heading.
  void Ball(float distance, double bearing) {
    agent->last_head_scan_swap_ball_seen = true;
    agent->head_scan_swap_ball_unseen = 0;
    agent->ball_distance = distance;
    agent->vision_sense[VO_BALL].phi = static_cast<float>(bearing * 180 / kPi);
  }
  void WalkRunning() { agent->apply_walk_done = false; }

  playing& roles() { return *agent->hfsm_root->play_on_machine->playing_machine; }

  std::unique_ptr<NaoBehavior> agent = std::make_unique<NaoBehavior>();
};

struct ApproachCase {
  const char* what;
  float distance;
  double bearing;
  bool walking;
  bool NaoBehavior::*flag;  // set, if not null
  bool NaoBehavior::*second_flag;
  int next_state;
};

const ApproachCase kFromReady[] = {
    {"close and aligned, on the distance bound", 0.25f, 0.1, false, nullptr, nullptr,
     goto_ball::SHOOT},
    {"close, misaligned", 0.2f, 0.5, false, nullptr, nullptr, goto_ball::ROTATE_TO_BALL},
    {"far", 0.3f, 0.0, false, nullptr, nullptr, goto_ball::APPROACH_TO_BALL},
    {"a walk runs", 0.2f, 0.1, true, nullptr, nullptr, goto_ball::READY_TO_GOTO_BALL},
    {"a shot to continue, whatever the ball", 3.0f, 1.0, true, &NaoBehavior::real_shoot_local_init,
     nullptr, goto_ball::SHOOT},
    {"two turns to continue: the first test wins", 3.0f, 0.0, true,
     &NaoBehavior::rotate_to_ball_local_init, &NaoBehavior::walk_to_approach_to_ball_local_init,
     goto_ball::ROTATE_TO_BALL},
    {"an approach walk to continue", 0.1f, 0.0, true,
     &NaoBehavior::walk_to_approach_to_ball_local_init, nullptr, goto_ball::APPROACH_TO_BALL},
};

TEST_F(MachineRulesTest, BallApproachFromReadyFollowsWalkFlagsFirstThenTheBall) {
  for (const ApproachCase& c : kFromReady) {
    agent = std::make_unique<NaoBehavior>();
    goto_ball& m = *roles().striker_machine->goto_ball_machine;
    Ball(c.distance, c.bearing);
    if (c.walking) WalkRunning();
    if (c.flag) agent.get()->*c.flag = true;
    if (c.second_flag) agent.get()->*c.second_flag = true;
    m.Apply_behavior();
    EXPECT_EQ(m.GetState(), c.next_state) << c.what;
  }
}

TEST_F(MachineRulesTest, ShotWithBothWalkFlagsSetAlignsFirst) {
  shoot& m = *roles().striker_machine->goto_ball_machine->shoot_machine;
  agent->align_to_goal_local_init = true;
  agent->real_shoot_local_init = true;
  m.Apply_behavior();
  EXPECT_EQ(m.GetState(), shoot::ALIGN_TO_GOAL);
  EXPECT_EQ(m.table.results(),
            (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

// The bands are double constants; the believed y is a float, widened for the comparison.
TEST_F(MachineRulesTest, TheFloatNearestTheBandLiesOutsideTheMidfieldersBand) {
  midfield& m = *roles().midfield_machine;
  m.state = midfield::TRANSLATE_AS_Y_BALL;
  Ball(2.0f, 0);
  agent->self_y = 6.3f;  // 6.3000002
  m.Apply_behavior();
  EXPECT_EQ(m.GetState(), midfield::LOOK_FOR_BALL);
}

TEST_F(MachineRulesTest, TheFloatNearestTheBandLiesInsideTheGoalkeepersBand) {
  goalkeeper& m = *roles().goalkeeper_machine;
  m.state = goalkeeper::TRANSLATE_AS_Y_BALL;
  Ball(2.0f, 0);
  agent->self_y = 0.9f;  // 0.89999998
  agent->ball_y = 0.5f;
  m.Apply_behavior();
  EXPECT_TRUE(agent->goalkeeper_translate_local_init);
  EXPECT_FLOAT_EQ(agent->walk_s, 0.5f - 0.9f);
}

// The cone is +-pi/4 in double precision; pi/4 as a float lies just outside it.
TEST_F(MachineRulesTest, TheDefendersConeExcludesTheFloatNearestAQuarterPi) {
  goto_ball_and_defend& m = *roles().defender_machine->goto_ball_and_defend_machine;
  m.state = goto_ball_and_defend::WALK;
  Ball(1.0f, 0);
  agent->body_orientation = 0.7853982f;
  m.Apply_behavior();
  EXPECT_EQ(m.GetState(), goto_ball_and_defend::ALIGN_BALL);
}

}  // namespace
