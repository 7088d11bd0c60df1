#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/sightings.h"

namespace world_test {
namespace {

// The ball from the last fix and the head's heading, without a fix in the same pass.
TEST_F(WorldTest, BallFromLastFixAndHeadHeading) {
  const struct {
    const char* what;
    float fix_x, fix_y, head;
    NaoBehavior::VisionSense_t ball;
    double direction, x, y;
  } kCases[] = {
      {"to the left", 1, 1, 0, Relative(2, 90), kPi / 2, 1, 3},
      {"turned by the head", 1, 1, kPi / 2, Relative(2, 0), kPi / 2, 1, 3},
      {"across the half turn", 0, 0, 1.0, Relative(1, 170), 170 * kPi / 180 + 1.0 - 2 * kPi,
       std::cos(170 * kPi / 180 + 1.0), std::sin(170 * kPi / 180 + 1.0)},
      {"closer than the camera is high", -2, 0.5, 0, NaoBehavior::VisionSense_t{true, 0.3f, 0, 0},
       0, -2 + std::sqrt(0.2916 - 0.09), 0.5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    agent = std::make_unique<NaoBehavior>();
    agent->info_status = NaoBehavior::InformationStatus_t{3, c.fix_x, c.fix_y};
    agent->head_orientation = c.head;
    StartCycle();
    agent->vision_sense[VO_BALL] = c.ball;
    agent->InterpreteObjectVision();
    EXPECT_NEAR(agent->ball_direction, c.direction, 1e-5);
    EXPECT_NEAR(agent->ball_x, c.x, 1e-5);
    EXPECT_NEAR(agent->ball_y, c.y, 1e-5);
    EXPECT_EQ(agent->head_scan_swap_ball_unseen, 0);
    // No fix in this pass: the behaviours' copies keep their values.
    EXPECT_EQ(agent->known_ball_x, 0);
    EXPECT_EQ(agent->ball_distance, 0);
  }
}

TEST_F(WorldTest, BallSeenAtAFixIsCopiedWithItsDistance) {
  const Pose pose{1, 1, 0};
  Pass(pose, {VO_G1R, VO_G2R}, Relative(2, 90));
  ASSERT_EQ(agent->info_status.fix_cycle, agent->cycle);
  EXPECT_NEAR(agent->known_ball_x, 1, 1e-3);
  EXPECT_NEAR(agent->known_ball_y, 3, 1e-3);
  EXPECT_NEAR(agent->ball_distance, 1.8, 1e-3);
  EXPECT_EQ(agent->ball_distance, static_cast<float>(agent->ball_distance_calc));
}

TEST_F(WorldTest, BallDistanceLessTheMargin) {
  const struct {
    float ball_x, ball_y;
    double distance;
  } kCases[] = {
      {0.2f, 0, 0},     // at the margin
      {0, -0.1f, 0.1},  // inside it: the absolute value
      {3, 4, 4.8},
  };
  for (const auto& c : kCases) {
    agent->info_status = NaoBehavior::InformationStatus_t{1, 0, 0};
    agent->ball_x = c.ball_x;
    agent->ball_y = c.ball_y;
    EXPECT_NEAR(agent->get_ball_distance(), c.distance, 1e-6);
    EXPECT_NEAR(agent->ball_distance_calc, c.distance, 1e-6);
  }
}

// Seen but no fix: the ball moves, the distance the behaviours read does not.
TEST_F(WorldTest, BallWithoutFixKeepsTheOldDistance) {
  const Pose pose{1, 1, 0};
  Pass(pose, {VO_G1R, VO_G2R}, Relative(2, 90));
  const float distance = agent->ball_distance;

  for (int pass = 0; pass < 5; ++pass) Pass(pose, {});  // the landmarks age out
  Pass(pose, {}, Relative(4, 90));
  ASSERT_NE(agent->info_status.fix_cycle, agent->cycle);
  EXPECT_NEAR(agent->ball_y, 5, 1e-3);
  EXPECT_NEAR(agent->known_ball_y, 3, 1e-3);
  EXPECT_EQ(agent->ball_distance, distance);
}

TEST_F(WorldTest, UnseenBallLeavesEverythingAsItWas) {
  agent->ball_x = 2;
  agent->ball_y = -1;
  agent->ball_direction = 0.5;
  agent->head_scan_swap_ball_unseen = 7;
  agent->vision_sense[VO_BALL] = Relative(3, 20);
  StartCycle();  // clears `seen`, keeps the numbers
  agent->InterpreteObjectVision();
  EXPECT_EQ(agent->ball_x, 2);
  EXPECT_EQ(agent->ball_y, -1);
  EXPECT_EQ(agent->ball_direction, 0.5f);
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 7);
}

// A distance that overflows on the ground would send the behaviours after an infinite ball.
TEST_F(WorldTest, OverflowingBallSightingIsIgnored) {
  agent->ball_x = 2;
  agent->head_scan_swap_ball_unseen = 4;
  StartCycle();
  agent->vision_sense[VO_BALL] = NaoBehavior::VisionSense_t{true, 1e30f, 0, 10};
  agent->InterpreteObjectVision();
  EXPECT_EQ(agent->ball_x, 2);
  EXPECT_EQ(agent->head_scan_swap_ball_unseen, 4);
}

}  // namespace
}  // namespace world_test
