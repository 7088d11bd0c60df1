// The head scan: following the ball, the six-leg sweep with its pauses, the forced sweep and the
// counters that tell the behaviours whether the ball was seen.
#include "motion/head_scan.h"

#include <string>

#include "motion_fixture.h"

namespace {
using J = NaoBehavior::JointID;

const char kStop[] = "(he1 0) (he2 0)";

class HeadScan : public testing::Test {
 protected:
  void SetUp() override {
    scan_forced = false;
    scan_freeze_on_ball_cnt = 0;
  }

  void Head(float pan, float tilt) {
    SetAngle(*agent, J::hj1, pan);
    SetAngle(*agent, J::hj2, tilt);
  }
  void SeeBall(float horizontal, float vertical) {
    agent->vision_sense[VO_BALL] = {true, 2.0f, vertical, horizontal};
    agent->head_scan_swap_ball_unseen = 0;  // as the ball estimate does on a sighting
  }
  void LoseBall() { agent->vision_sense[VO_BALL].seen = false; }

  // Walks one whole sweep from state 0: in each leg the head is short of the limit (moving
  // command), then at it for three stopped cycles, then the leaving command moves to the next
  // leg.
  void Sweep() {
    struct Leg {
      float short_pan, short_tilt, at_pan, at_tilt;
      const char* moving;
      const char* leaving;
    };
    const Leg legs[] = {
        {19.9f, 0, 20, 0, "(he1 2) (he2 0)", "(he1 0) (he2 -2)"},
        {20, -9.9f, 20, -10, "(he1 0) (he2 -2)", "(he1 -2) (he2 0)"},
        {0.1f, -10, 0, -10, "(he1 -2) (he2 0)", "(he1 0) (he2 2)"},
        {-19.9f, -10, -20.5f, -10, "(he1 -2) (he2 0)", "(he1 2) (he2 0)"},
        {-20, 9.9f, -20, 10, "(he1 0) (he2 2)", "(he1 2) (he2 0)"},
        {-0.1f, 10, 0, 10, "(he1 2) (he2 0)", "(he1 2) (he2 0)"},
    };
    for (int state = 0; state < 6; ++state) {
      SCOPED_TRACE(state);
      ASSERT_EQ(agent->head_scan_state, state);
      const Leg& leg = legs[state];
      Head(leg.short_pan, leg.short_tilt);
      EXPECT_EQ(agent->HeadScan(), leg.moving);
      Head(leg.at_pan, leg.at_tilt);
      for (int pause = 1; pause <= 3; ++pause) {
        EXPECT_EQ(agent->HeadScan(), kStop);
        EXPECT_EQ(agent->head_scan_pause, pause);
      }
      EXPECT_EQ(agent->HeadScan(), leg.leaving);
      EXPECT_EQ(agent->head_scan_pause, 0);
    }
    EXPECT_EQ(agent->head_scan_state, 0);
  }

  std::unique_ptr<NaoBehavior> agent = MakeAgent();
};

TEST_F(HeadScan, FollowsTheBallWithAnEighthOfTheGap) {
  Head(5, -3);
  SeeBall(15, -13);
  EXPECT_EQ(agent->HeadScan(), "(he1 1.25) (he2 -1.25)");
  EXPECT_TRUE(agent->last_head_scan_swap_ball_seen);
  EXPECT_EQ(scan_freeze_on_ball_cnt, 1);
  // Not seen in this cycle, but seen since the last sweep: still followed, at its last angles.
  LoseBall();
  Head(6, -4);
  EXPECT_EQ(agent->HeadScan(), "(he1 1.12) (he2 -1.12)");
  EXPECT_EQ(scan_freeze_on_ball_cnt, 2);
}

TEST_F(HeadScan, BeyondThePanLimitTheHeadStopsAndCountsASweep) {
  SeeBall(30, 0);
  Head(21, 0);
  EXPECT_EQ(agent->HeadScan(), kStop);
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 1);
  EXPECT_TRUE(agent->last_head_scan_swap_ball_seen);
  EXPECT_EQ(scan_freeze_on_ball_cnt, 0);
  // Next cycle without a sighting: the sweep runs (state 0 is at its limit, so it pauses).
  LoseBall();
  EXPECT_EQ(agent->HeadScan(), kStop);
  EXPECT_EQ(agent->head_scan_pause, 1);
  // Seen again beyond the other limit after one sweep without the ball.
  agent->vision_sense[VO_BALL].seen = true;
  Head(-21, 0);
  EXPECT_EQ(agent->HeadScan(), kStop);
  EXPECT_FALSE(agent->last_head_scan_swap_ball_seen);
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 2);
}

TEST_F(HeadScan, ASweepWithoutTheBallCountsUp) {
  agent->head_scan_swap_ball_unseen = 1;
  agent->last_head_scan_swap_ball_seen = true;
  Sweep();
  EXPECT_FALSE(agent->last_head_scan_swap_ball_seen);
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 2);
  Sweep();
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 3);
}

TEST_F(HeadScan, TheSweepResumesWhereTheBallInterruptedIt) {
  Head(20, 0);
  agent->HeadScan();  // state 0, first pause cycle
  SeeBall(0, 0);
  Head(0, 0);
  EXPECT_EQ(agent->HeadScan(), "(he1 0.00) (he2 0.00)");
  LoseBall();
  agent->head_scan_swap_ball_unseen = 1;
  Head(20, 0);
  EXPECT_EQ(agent->HeadScan(), kStop);
  EXPECT_EQ(agent->head_scan_pause, 2);
  EXPECT_EQ(agent->head_scan_state, 0);
}

TEST_F(HeadScan, Every200thFollowingCycleForcesAFullSweep) {
  Head(0, 0);
  SeeBall(4, 0);
  for (int cycle = 1; cycle < 200; ++cycle) ASSERT_EQ(agent->HeadScan(), "(he1 0.50) (he2 0.00)");
  EXPECT_EQ(scan_freeze_on_ball_cnt, 199);
  EXPECT_EQ(agent->HeadScan(), kStop);
  EXPECT_TRUE(scan_forced);
  EXPECT_EQ(scan_freeze_on_ball_cnt, 0);

  // The ball stays in sight, but the sweep goes on to its end.
  Sweep();
  EXPECT_FALSE(scan_forced);
  EXPECT_TRUE(agent->last_head_scan_swap_ball_seen);  // seen since the previous sweep
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 1);

  agent->head_scan_swap_ball_unseen = 0;
  Head(0, 0);
  EXPECT_EQ(agent->HeadScan(), "(he1 0.50) (he2 0.00)");
  EXPECT_EQ(scan_freeze_on_ball_cnt, 1);
}

// Following cycles count across episodes: losing the ball does not restart the count.
TEST_F(HeadScan, TheFollowCountIsKeptWhenTheBallIsLost) {
  Head(0, 0);
  SeeBall(0, 0);
  for (int cycle = 0; cycle < 150; ++cycle) agent->HeadScan();
  LoseBall();
  agent->head_scan_swap_ball_unseen = 1;
  for (int cycle = 0; cycle < 10; ++cycle) agent->HeadScan();
  EXPECT_EQ(scan_freeze_on_ball_cnt, 150);
  SeeBall(0, 0);
  for (int cycle = 0; cycle < 49; ++cycle) agent->HeadScan();
  EXPECT_FALSE(scan_forced);
  EXPECT_EQ(agent->HeadScan(), kStop);
  EXPECT_TRUE(scan_forced);
}

TEST_F(HeadScan, AStateOutsideTheSweepStopsTheHead) {
  agent->head_scan_state = 6;
  EXPECT_EQ(agent->HeadScan(), kStop);
  agent->head_scan_state = -1;
  EXPECT_EQ(agent->HeadScan(), kStop);
}

// In the agent's cycle the head commands come first in the answer.
TEST_F(HeadScan, ItsTextOpensEveryAnswer) {
  InRunDirectory in_run_directory;
  testing::internal::CaptureStderr();
  agent->Init();
  testing::internal::GetCapturedStderr();
  agent->Think("");  // the init message
  const std::string answer = agent->Think("(HJ (n hj1) (ax 3.00))(HJ (n hj2) (ax 0.00))");
  EXPECT_EQ(answer.rfind("(he1 2) (he2 0)", 0), 0u) << answer;
}

}  // namespace
