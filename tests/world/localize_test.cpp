#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/world/sightings.h"

namespace world_test {
namespace {

// Standing at (-3, 0), facing +x, head straight: the far goal posts at +-4.236 degrees.
TEST_F(WorldTest, GoalPostsAheadFixThePosition) {
  StartCycle();
  const double ground = std::sqrt(13.5 * 13.5 + 1);
  const double phi = std::atan2(1, 13.5) * 180 / kPi;
  ASSERT_NEAR(phi, 4.236, 1e-3);
  agent->vision_sense[VO_G1R] = Relative(ground, phi);
  agent->vision_sense[VO_G2R] = Relative(ground, -phi);
  agent->InterpreteObjectVision();

  ASSERT_TRUE(FixedThisCycle());
  EXPECT_NEAR(agent->info_status.fix_x, -3, 1e-4);
  EXPECT_NEAR(agent->info_status.fix_y, 0, 1e-4);
  EXPECT_EQ(agent->nb_best_id, 1);
  EXPECT_EQ(agent->best_id1[0], VO_G2R);
  EXPECT_EQ(agent->best_id2[0], VO_G1R);
  EXPECT_NEAR(agent->head_orientation, 0, 1e-5);
  EXPECT_NEAR(agent->body_orientation, 0, 1e-5);
  EXPECT_EQ(agent->self_x, agent->info_status.fix_x);
  EXPECT_EQ(agent->self_y, agent->info_status.fix_y);
  EXPECT_EQ(agent->self_orientation, agent->body_orientation);
}

// Each pair alone fixes the true position: the intersection left of A to B is the one inside
// the field, whichever side of the field the pair lies on.
TEST_F(WorldTest, EveryPairAloneFixesThePosition) {
  const struct {
    int a, b;
  } kPairs[] = {{VO_G1L, VO_G2L}, {VO_G2R, VO_G1R}, {VO_G2L, VO_F2L}, {VO_F2L, VO_F2R},
                {VO_F2R, VO_G2R}, {VO_G1R, VO_F1R}, {VO_F1R, VO_F1L}, {VO_F1L, VO_G1L}};
  const Pose pose{2.5, -1.5, 0.7};
  for (const auto& pair : kPairs) {
    SCOPED_TRACE(testing::Message() << "pair " << pair.a << ", " << pair.b);
    agent = std::make_unique<NaoBehavior>();
    SetHeadYaw(0.3);
    Pass(pose, {pair.a, pair.b});
    ASSERT_TRUE(FixedThisCycle());
    EXPECT_EQ(agent->nb_best_id, 1);
    EXPECT_EQ(agent->best_id1[0], pair.a);
    EXPECT_EQ(agent->best_id2[0], pair.b);
    EXPECT_NEAR(agent->self_x, pose.x, 1e-3);
    EXPECT_NEAR(agent->self_y, pose.y, 1e-3);
    EXPECT_NEAR(agent->head_orientation, pose.head, 1e-4);
    EXPECT_NEAR(agent->body_orientation, pose.head - 0.3, 1e-4);
  }
}

// Pairs are tried in their fixed order and the first that fixes wins.
TEST_F(WorldTest, FirstPairInOrderWins) {
  const struct {
    std::vector<int> seen;
    int a, b;
  } kCases[] = {
      {{VO_F1L, VO_F2L, VO_F1R, VO_F2R, VO_G1L, VO_G1R, VO_G2L, VO_G2R}, VO_G1L, VO_G2L},
      {{VO_G2L, VO_F2L}, VO_G2L, VO_F2L},
      {{VO_F2R, VO_G2R, VO_G1R}, VO_G2R, VO_G1R},
      {{VO_F1L, VO_G1L, VO_F1R}, VO_F1R, VO_F1L},
      {{VO_F2L, VO_F2R, VO_G2R, VO_F1R}, VO_F2L, VO_F2R},
      {{VO_G1R, VO_F1R, VO_F1L}, VO_G1R, VO_F1R},
  };
  const Pose pose{-1, 0.5, 0};
  for (const auto& c : kCases) {
    agent = std::make_unique<NaoBehavior>();
    StartCycle();
    for (int id : c.seen) See(id, pose);
    agent->InterpreteObjectVision();
    ASSERT_TRUE(FixedThisCycle());
    EXPECT_EQ(agent->nb_best_id, 1);
    EXPECT_EQ(agent->best_id1[0], c.a);
    EXPECT_EQ(agent->best_id2[0], c.b);
  }
}

// Noisy distances can keep a pair's circles apart; the next pair in order then fixes.
TEST_F(WorldTest, PairWhoseCirclesMissGivesWayToTheNext) {
  const Pose pose{-4, -2, 3.0};
  StartCycle();
  See(VO_G2L, pose);
  See(VO_F2L, pose);
  agent->vision_sense[VO_G1L] = Relative(0.3, 10);  // far too close to meet G2L's circle
  agent->InterpreteObjectVision();
  ASSERT_TRUE(FixedThisCycle());
  EXPECT_EQ(agent->best_id1[0], VO_G2L);
  EXPECT_EQ(agent->best_id2[0], VO_F2L);
  EXPECT_NEAR(agent->self_x, pose.x, 1e-3);
  EXPECT_NEAR(agent->self_y, pose.y, 1e-3);
}

TEST_F(WorldTest, NoFixKeepsTheLastBelief) {
  const Pose pose{-2, 1, 0.2};
  Pass(pose, {VO_G1R, VO_G2R});
  for (int pass = 0; pass < 5; ++pass) Pass(pose, {});  // the windows empty out
  const NaoBehavior::InformationStatus_t fix = agent->info_status;
  const float head = agent->head_orientation;
  ASSERT_NE(fix.fix_cycle, -1);

  StartCycle();
  agent->vision_sense[VO_G1L] = Relative(0.3, 0);  // a pair whose circles miss
  agent->vision_sense[VO_G2L] = Relative(5, 0);
  agent->InterpreteObjectVision();

  EXPECT_FALSE(FixedThisCycle());
  EXPECT_EQ(agent->nb_best_id, 0);
  EXPECT_EQ(agent->info_status.fix_cycle, fix.fix_cycle);
  EXPECT_EQ(agent->info_status.fix_x, fix.fix_x);
  EXPECT_EQ(agent->info_status.fix_y, fix.fix_y);
  EXPECT_EQ(agent->head_orientation, head);
  EXPECT_EQ(agent->self_x, fix.fix_x);
  EXPECT_EQ(agent->self_y, fix.fix_y);
}

// A sighting counts for five passes: the pass that comes back to its slot clears it.
TEST_F(WorldTest, SightingsAgeOutAfterFivePasses) {
  const Pose pose{-3, 0, 0};
  Pass(pose, {VO_G1R, VO_G2R});
  ASSERT_TRUE(FixedThisCycle());
  for (int pass = 2; pass <= 5; ++pass) {
    Pass(pose, {});
    EXPECT_TRUE(FixedThisCycle()) << "pass " << pass;
    EXPECT_EQ(agent->vision_status[VO_G1R].nb_valid, 1);
  }
  Pass(pose, {});
  EXPECT_FALSE(FixedThisCycle());
  const NaoBehavior::VisionStatus_t& window = agent->vision_status[VO_G1R];
  EXPECT_EQ(window.nb_valid, 0);
  EXPECT_EQ(window.sum_x, 0);
  EXPECT_EQ(window.sum_y, 0);
}

// The fix uses the mean of the window: two sightings whose errors cancel give the true place,
// though each alone is off.
TEST_F(WorldTest, WindowMeanCancelsNoise) {
  const Pose pose{-3, 0, 0};
  const auto noisy = [](double dx, double dy, double error) {
    return Relative(std::hypot(dx + error, dy), std::atan2(dy, dx + error) * 180 / kPi);
  };
  StartCycle();
  agent->vision_sense[VO_G1R] = noisy(13.5, 1, 0.4);
  agent->vision_sense[VO_G2R] = noisy(13.5, -1, 0.4);
  agent->InterpreteObjectVision();
  ASSERT_TRUE(FixedThisCycle());
  EXPECT_GT(std::fabs(agent->self_x - pose.x), 0.3);

  StartCycle();
  agent->vision_sense[VO_G1R] = noisy(13.5, 1, -0.4);
  agent->vision_sense[VO_G2R] = noisy(13.5, -1, -0.4);
  agent->InterpreteObjectVision();
  ASSERT_TRUE(FixedThisCycle());
  EXPECT_EQ(agent->vision_status[VO_G1R].nb_valid, 2);
  EXPECT_NEAR(agent->self_x, pose.x, 1e-3);
  EXPECT_NEAR(agent->self_y, pose.y, 1e-3);
}

// The slot of an old sighting is overwritten in place, so the window keeps exactly the passes
// it claims, also while the slot turns over.
TEST_F(WorldTest, WindowSumsFollowTheValidSlots) {
  const Pose near{-3, 0, 0}, far{-6, 0, 0};
  for (int pass = 0; pass < 7; ++pass) Pass(pass % 2 ? near : far, {VO_G1R});
  const NaoBehavior::VisionStatus_t& window = agent->vision_status[VO_G1R];
  EXPECT_EQ(window.nb_valid, 5);
  float sum_x = 0;
  for (int s = 0; s < 5; ++s) {
    EXPECT_TRUE(window.win_valid[s]);
    sum_x += window.win_x[s];
  }
  EXPECT_NEAR(window.sum_x, sum_x, 1e-4);
  // Passes 3 to 7: far, near, far, near, far.
  EXPECT_NEAR(window.sum_x, 3 * 16.5 + 2 * 13.5, 1e-3);
}

TEST_F(WorldTest, HeadingsWrapIntoHalfTurn) {
  const struct {
    double head, yaw, body;
  } kCases[] = {
      {3.0, 0.5, 2.5},
      {-3.0, 0.5, -3.5 + 2 * kPi},
      {3.0, -0.5, 3.5 - 2 * kPi},
      {-2.9, -0.3, -2.6},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << ", yaw " << c.yaw);
    agent = std::make_unique<NaoBehavior>();
    SetHeadYaw(c.yaw);
    // From here G2L lies behind, so its bearing and the camera's heading are near +-pi.
    Pass(Pose{0, 0.5, c.head}, {VO_G2L, VO_F2L});
    ASSERT_TRUE(FixedThisCycle());
    EXPECT_NEAR(agent->head_orientation, c.head, 1e-4);
    EXPECT_NEAR(agent->body_orientation, c.body, 1e-4);
    EXPECT_LE(std::fabs(agent->body_orientation), kPi + 1e-6);
  }
}

TEST_F(WorldTest, SideIsTakenFromTheFirstSightings) {
  const struct {
    const char* what;
    std::vector<int> seen;
    int command_line_side;
    bool known;
    int side;
  } kCases[] = {
      {"a right goal post: we play from the left", {VO_G1R}, 1, true, 0},
      {"a left corner flag: from the right", {VO_F1L}, 0, true, 1},
      {"both halves: the right decides", {VO_F1L, VO_G2R}, 1, true, 0},
      {"nothing yet: the command line holds", {}, 1, false, 1},
      {"nothing yet, left by the command line", {}, 0, false, 0},
  };
  const Pose pose{-5, 0, 0};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    agent = std::make_unique<NaoBehavior>();
    agent->side_number = c.command_line_side;
    StartCycle();
    for (int id : c.seen) See(id, pose);
    agent->InterpreteObjectVision();
    EXPECT_EQ(agent->side_known, c.known);
    EXPECT_EQ(agent->side_number, c.side);
  }
}

// Vision comes every third cycle: the side waits for the first landmark and is then kept.
TEST_F(WorldTest, SideWaitsForALandmarkAndIsDecidedOnce) {
  const Pose pose{-5, 0, 0};
  agent->side_number = 0;
  Pass(pose, {});
  Pass(pose, {});
  EXPECT_FALSE(agent->side_known);
  EXPECT_EQ(agent->side_number, 0);

  Pass(pose, {VO_F2L});
  EXPECT_TRUE(agent->side_known);
  EXPECT_EQ(agent->side_number, 1);

  Pass(pose, {VO_G1R, VO_G2R});
  EXPECT_EQ(agent->side_number, 1);
}

// One absurd distance (it overflows on the ground) must not spoil the window for good.
TEST_F(WorldTest, OverflowingSightingIsNotEntered) {
  const Pose pose{-3, 0, 0};
  StartCycle();
  agent->vision_sense[VO_G1R] = NaoBehavior::VisionSense_t{true, 1e30f, 0, 5};
  agent->vision_sense[VO_G2R] = NaoBehavior::VisionSense_t{true, 1e30f, 0, -5};
  agent->InterpreteObjectVision();
  EXPECT_FALSE(FixedThisCycle());
  EXPECT_EQ(agent->vision_status[VO_G1R].nb_valid, 0);
  EXPECT_EQ(agent->vision_status[VO_G1R].sum_x, 0);

  Pass(pose, {VO_G1R, VO_G2R});
  ASSERT_TRUE(FixedThisCycle());
  EXPECT_NEAR(agent->self_x, pose.x, 1e-3);
  EXPECT_NEAR(agent->self_y, pose.y, 1e-3);
}

// An absurd head yaw gives a heading that still wraps, and the pass ends.
TEST_F(WorldTest, HugeHeadYawStillWraps) {
  agent->hinge_joints[NaoBehavior::hj1].angle = 3e38f;
  Pass(Pose{-3, 0, 0}, {VO_G1R, VO_G2R});
  ASSERT_TRUE(FixedThisCycle());
  EXPECT_TRUE(std::isfinite(agent->body_orientation));
  EXPECT_LE(std::fabs(agent->body_orientation), kPi + 1e-6);
}

}  // namespace
}  // namespace world_test
