// The world model inside the agent's cycle: See reports in, beliefs out.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "tests/world/sightings.h"

namespace world_test {
namespace {

const char* const kLandmarkNames[] = {"B", "F1L", "F2L", "F1R", "F2R", "G1L", "G1R", "G2L", "G2R"};

class ThinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent->Init(3, 0, 0);
    agent->Think("");  // the init message
  }

  // A cycle's message: the head straight, and the landmarks as seen from `pose`.
  std::string Message(const Pose& pose, std::initializer_list<int> seen) {
    std::string text = "(time (now 12.30))(HJ (n hj1) (ax 0.00))(See";
    for (int id : seen) {
      const NaoBehavior::VisionSense_t s =
          Sighting(pose, agent->landmark_xy[id][0], agent->landmark_xy[id][1]);
      char object[96];
      std::snprintf(object, sizeof object, " (%s (pol %.4f %.4f 0.00))", kLandmarkNames[id], s.dist,
                    s.phi);
      text += object;
    }
    return text + ")";
  }

  std::unique_ptr<NaoBehavior> agent = std::make_unique<NaoBehavior>();
};

TEST_F(ThinkTest, WhileBeingPlacedSightingsDoNotMoveTheBelief) {
  agent->phase = 1;
  for (int cycle = 0; cycle < 3; ++cycle) agent->Think(Message(Pose{-3, 0, 0}, {VO_G1R, VO_G2R}));
  EXPECT_TRUE(agent->vision_sense[VO_G1R].seen);
  EXPECT_EQ(agent->info_status.fix_cycle, -1);
  EXPECT_EQ(agent->self_x, 0);
  EXPECT_EQ(agent->self_y, 0);
  EXPECT_EQ(agent->vision_status[VO_G1R].nb_valid, 0);
  EXPECT_FALSE(agent->side_known);
}

TEST_F(ThinkTest, SettledPlayerFixesItsPositionFromTheGoalPosts) {
  agent->phase = 2;
  agent->Think(Message(Pose{-3, 0, 0}, {VO_G1R, VO_G2R}));
  EXPECT_EQ(agent->info_status.fix_cycle, agent->cycle);
  EXPECT_EQ(agent->best_id1[0], VO_G2R);
  EXPECT_EQ(agent->best_id2[0], VO_G1R);
  EXPECT_NEAR(agent->self_x, -3, 0.01);
  EXPECT_NEAR(agent->self_y, 0, 0.01);
  EXPECT_NEAR(agent->self_orientation, 0, 1e-3);
  EXPECT_TRUE(agent->side_known);
  EXPECT_EQ(agent->side_number, 0);
}

// The server sends vision every third cycle: the side waits for the first report with a
// landmark, and a right-side player stays on the right until then.
TEST_F(ThinkTest, SideWaitsForTheFirstLandmarkReport) {
  agent->side_number = 1;
  agent->phase = 2;
  agent->Think("(time (now 12.30))(HJ (n hj1) (ax 0.00))");
  agent->Think("(time (now 12.32))(HJ (n hj1) (ax 0.00))");
  EXPECT_FALSE(agent->side_known);
  EXPECT_EQ(agent->side_number, 1);
  agent->Think(Message(Pose{3, 0, kPi}, {VO_G1L, VO_G2L}));
  EXPECT_TRUE(agent->side_known);
  EXPECT_EQ(agent->side_number, 1);
  EXPECT_NEAR(agent->self_x, 3, 0.01);
}

}  // namespace
}  // namespace world_test
