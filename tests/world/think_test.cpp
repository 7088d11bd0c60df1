// The world model inside the agent's cycle: See reports in, beliefs out.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "tests/world/sightings.h"

namespace world_test {
namespace {

// Indexed by the VO_ landmark ids, so the order must follow their numbering; with two entries
// swapped, a sighting would go out under another landmark's name.
const char* const kLandmarkNames[] = {"B", "F1L", "F2L", "F1R", "F2R", "G1L", "G1R", "G2L", "G2R"};

// Feeds the agent message text through Think, so parsing and world model run together, unlike
// WorldTest, which writes vision_sense itself.
class ThinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent->Init(3, 0, 0);
    agent->Think("");  // the init message
  }

  // A cycle's message: the head straight, and the landmarks as seen from `pose`.
  std::string Message(const Pose& pose, std::initializer_list<int> seen) {
    // With the hinge at 0 the camera looks where the body faces, so pose.head is also the
    // orientation the agent should find.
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
  // The report itself is stored in this phase; what must stay untouched is everything derived from
  // it, with fix_cycle still at -1.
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
  // The message rounds distance and angle to four decimals, so the fix is compared with a
  // tolerance.
  EXPECT_NEAR(agent->self_x, -3, 0.01);
  EXPECT_NEAR(agent->self_y, 0, 0.01);
  EXPECT_NEAR(agent->self_orientation, 0, 1e-3);
  EXPECT_TRUE(agent->side_known);
  EXPECT_EQ(agent->side_number, 0);
}

// The server sends vision every third cycle: the side waits for the first report with a
// landmark, and a right-side player stays on the right until then.
TEST_F(ThinkTest, SideWaitsForTheFirstLandmarkReport) {
  // Set by hand while side_known is still false; the two messages without a See part must leave it
  // at 1.
  agent->side_number = 1;
  agent->phase = 2;
  agent->Think("(time (now 12.30))(HJ (n hj1) (ax 0.00))");
  agent->Think("(time (now 12.32))(HJ (n hj1) (ax 0.00))");
  EXPECT_FALSE(agent->side_known);
  EXPECT_EQ(agent->side_number, 1);
  agent->Think(Message(Pose{3, 0, kPi}, {VO_G1L, VO_G2L}));
  EXPECT_TRUE(agent->side_known);
  EXPECT_EQ(agent->side_number, 1);
  // Positions stay in the global frame for a right-side player: x is 3, not mirrored to -3.
  EXPECT_NEAR(agent->self_x, 3, 0.01);
}

// A real server names the side in its first game state: that holds, whatever is in view.
TEST_F(ThinkTest, TheServersSideHoldsOverWhatIsInView) {
  agent->phase = 2;
  agent->Think(
      "(time (now 12.30))(GS (unum 3) (team right) (sl 0) (sr 0) (t 0.00) (pm "
      "BeforeKickOff))(HJ (n hj1) (ax 0.00))");
  EXPECT_TRUE(agent->side_known);
  EXPECT_EQ(agent->side_number, 1);
  // The same view gives side 0 in the settled-player test; here the announced side 1 must survive
  // it.
  agent->Think(Message(Pose{-3, 0, 0}, {VO_G1R, VO_G2R}));  // right landmarks, facing +x
  EXPECT_EQ(agent->side_number, 1);
  // Sightings cannot change an announced side, but a later game state can.
  agent->Think(
      "(time (now 12.34))(GS (unum 3) (team left) (sl 0) (sr 0) (t 0.00) (pm "
      "BeforeKickOff))");
  EXPECT_EQ(agent->side_number, 0);
  agent->Think(
      "(time (now 12.36))(GS (unum 3) (team middle) (sl 0) (sr 0) (t 0.00) (pm "
      "BeforeKickOff))");
  EXPECT_EQ(agent->side_number, 0);  // not a side: ignored
}

// The agent is set to `configured` while the sightings come from `real`; an empty {} leaves
// FieldSize at its defaults, 21x14x2. In the scaled case 24x16 is 21x14 times 8/7, with the goal
// width kept at 2.
struct FieldCheckCase {
  const char* what;
  FieldSize configured, real;
  std::initializer_list<int> seen;
  const char* line;  // empty: nothing printed
};

const FieldCheckCase kFieldChecks[] = {
    {"a current server's field, the default configured",
     {},
     {30, 20, 2.1f},
     {VO_F1R, VO_F2R, VO_G1R},
     "vandrel: the landmarks fit the 30x20x2.1 field, not 21x14x2: start the player with "
     "--field=30x20x2.1\n"},
    {"the old field with the current one configured",
     {30, 20, 2.1f},
     {},
     {VO_F1R, VO_G1R},
     "vandrel: the landmarks fit the 21x14x2 field, not 30x20x2.1: start the player with "
     "--field=21x14x2\n"},
    {"an unknown field: the configured one scaled",
     {},
     {24, 16, 2},
     {VO_F1R, VO_F2R},
     "vandrel: the landmarks fit neither 21x14x2 nor 30x20x2.1: the server's field looks like "
     "24x16x2; start the player with --field=24x16x2\n"},
    {"the right field", {30, 20, 2.1f}, {30, 20, 2.1f}, {VO_F1R, VO_F2R, VO_G1R, VO_G2R}, ""},
    {"a short pair tells nothing: a goal 2.1 m wide on the default field",
     {},
     {21, 14, 2.1f},
     {VO_G1R, VO_G2R},
     ""},
};

TEST(FieldCheck, TellsOnceWhichFieldTheLandmarksIndicate) {
  for (const FieldCheckCase& c : kFieldChecks) {
    SCOPED_TRACE(c.what);
    auto agent = std::make_unique<NaoBehavior>();
    agent->Init(3, 0, 0);
    agent->Think("");  // the init message
    agent->SetField(c.configured);
    // A second agent serves only as the landmark table of the real field.
    NaoBehavior real;
    real.SetField(c.real);
    agent->phase = 2;
    std::string see = "(See";
    for (int id : c.seen) {
      const NaoBehavior::VisionSense_t s =
          Sighting(Pose{c.real.length / 4, 0, 0}, real.landmark_xy[id][0], real.landmark_xy[id][1]);
      char object[96];
      // Sighting's distance includes the camera height; taking 0.54 squared = 0.2916 out again
      // leaves the ground distance, which fits the vertical angle of 0 sent with it.
      std::snprintf(object, sizeof object, " (%s (pol %.4f %.4f 0.00))", kLandmarkNames[id],
                    std::sqrt(s.dist * s.dist - 0.2916), s.phi);
      see += object;
    }
    see += ")";
    // Several views make a verdict; the views after it are not read.
    testing::internal::CaptureStderr();
    // The whole captured text is compared, so a verdict printed twice within the 20 views would
    // fail, as would any output in the cases with an empty line.
    for (int view = 0; view < 20; ++view) agent->Think("(time (now 1.00))" + see);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace
}  // namespace world_test
