// Walk requests through apply_walk: approach, start, walk, stop commands, end.
#include "motion/walk_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "agent/nao_behavior.h"
#include "motion/keyframe_playback.h"
#include "walk/leg_kinematics.h"
#include "walk/walk.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Speed 0 for the 8 arm and 12 leg joints. apply_walk writes this text to output_stream when the
// walk starts and returns it when the walk ends; the tests compare it character by character.
const char* const kStopCommands =
    "(lae1 0)(rae1 0)(lae2 0)(rae2 0)(lae3 0)(rae3 0)(lae4 0)(rae4 0)"
    "(lle1 0)(rle1 0)(lle2 0)(rle2 0)(lle3 0)(rle3 0)(lle4 0)(rle4 0)"
    "(lle5 0)(rle5 0)(lle6 0)(rle6 0)";
// Left before right for each joint, so joint j of side 0 or 1 is at 2 * j + side: lle3 is entry 4
// and rle4 entry 7.
const char* const kLegOrder[12] = {"lle1", "rle1", "lle2", "rle2", "lle3", "rle3",
                                   "lle4", "rle4", "lle5", "rle5", "lle6", "rle6"};

// "(name value)(name value)..." into its pairs; a malformed text gives an empty list.
std::vector<std::pair<std::string, double>> Commands(const std::string& text) {
  std::vector<std::pair<std::string, double>> commands;
  size_t at = 0;
  while (at < text.size()) {
    char name[16];
    double value;
    int used = 0;
    // sscanf does not count %n in its result and sets used only once the closing bracket has
    // matched. Testing for 0 therefore rejects a pair that is cut off before its bracket.
    if (std::sscanf(text.c_str() + at, "(%15s %lf)%n", name, &value, &used) != 2 || used == 0)
      return {};
    commands.emplace_back(name, value);
    at += used;
  }
  return commands;
}

// The progress of a request lies partly outside the agent, in the walk request sequence and the
// keyframe playback. A new agent alone is therefore no fresh start, and both are reset before and
// after each test.
class WalkRequest : public testing::Test {
 protected:
  void SetUp() override {
    ResetWalkRequestSequence();
    ResetKeyframePlayback();
    NewAgent();
  }
  // A fresh agent (whose walk writes dataWalk/stand3.dat) with the walk start pose loaded.
  void NewAgent() {
    testing::internal::CaptureStdout();
    agent = std::make_unique<NaoBehavior>();
    agent->SetupJointIDMap();
    const bool loaded = agent->stand3_motion.load("dataWalk/stand3.dat", agent.get());
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
  }
  void TearDown() override {
    ResetWalkRequestSequence();
    ResetKeyframePlayback();
  }

  // One call of apply_walk. Its output comes in two ways: the return value carries the leg
  // commands of the walk and the final stop, output_stream the approach and the start. The stream
  // is emptied first so that it holds the text of this call alone.
  std::string Apply(float step_time = 0.24f) {
    agent->output_stream.str("");
    agent->output_stream.clear();
    testing::internal::CaptureStdout();
    std::string returned = agent->apply_walk(step_time, 0);
    testing::internal::GetCapturedStdout();
    return returned;
  }

  // The 17 approach calls and the start call.
  void ApproachAndStart(float step_time = 0.24f) {
    for (int call = 1; call <= 17; ++call) {
      EXPECT_EQ(Apply(step_time), "") << "approach call " << call;
      EXPECT_TRUE(agent->walk_is_active());
      EXPECT_EQ(Commands(agent->output_stream.str()).size(), 20u) << "approach call " << call;
    }
    // Call 18 starts the walk: the joints are stopped through output_stream, while the return
    // value stays empty.
    EXPECT_EQ(Apply(step_time), "");
    EXPECT_EQ(agent->output_stream.str(), kStopCommands);
  }

  std::unique_ptr<NaoBehavior> agent;
};

TEST_F(WalkRequest, ForwardRequestFromStartToEnd) {
  agent->init_apply(0.3f, 0, 0);
  ApproachAndStart();
  ASSERT_FALSE(agent->walk_gen->walk_finished);
  EXPECT_NEAR(agent->walk_gen->walk_x, 0.3, 1e-6);

  int walk_calls = 0;
  std::string text = Apply();
  while (text != kStopCommands && walk_calls < 200) {
    ++walk_calls;
    EXPECT_TRUE(agent->output_stream.str().empty());
    const auto commands = Commands(text);
    ASSERT_EQ(commands.size(), 12u) << text;
    for (int c = 0; c < 12; ++c) {
      EXPECT_EQ(commands[c].first, kLegOrder[c]);
      EXPECT_TRUE(std::isfinite(commands[c].second));
    }
    EXPECT_TRUE(agent->walk_is_active());
    text = Apply();
  }
  EXPECT_EQ(walk_calls, 85);  // the generator's 86th sample ends the walk
  // Returning the stop commands does not yet complete the request. It takes one more call, which
  // returns an empty text, before the agent reports no active walk.
  EXPECT_TRUE(agent->walk_is_active());
  EXPECT_EQ(Apply(), "");
  EXPECT_FALSE(agent->walk_is_active());

  // The next request starts with a new approach.
  agent->init_apply(0, 0.1f, 0);
  EXPECT_EQ(Apply(), "");
  EXPECT_TRUE(agent->walk_is_active());
}

TEST_F(WalkRequest, LegCommandsDriveTheSensedAnglesToTheKinematicTargets) {
  agent->init_apply(0.2f, 0, 0);
  ApproachAndStart();
  for (int i = 0; i < 30; ++i) Apply();  // into the steps
  const float sensed_llj3 = -20, sensed_rlj4 = 35;
  agent->hinge_joints[NaoBehavior::llj3].angle = sensed_llj3;
  agent->hinge_joints[NaoBehavior::rlj4].angle = sensed_rlj4;
  const auto commands = Commands(Apply());
  ASSERT_EQ(commands.size(), 12u);

  // The targets are the inverse kinematics of the sample just taken, pitch joints flipped.
  double left[6], right[6];
  const Vector_<double> up(0, 0, 1);
  // No update has run since the last Apply, so the generator still holds the sample that was
  // turned into those commands.
  walk& gen = *agent->walk_gen;
  ASSERT_EQ(nao_inverse_geometric_model_left_leg(
                gen.getFootLeft(),
                get_rotation_matrix_from_rotation_vector(gen.getYawAngleFootLeft(), up), left),
            1);
  ASSERT_EQ(nao_inverse_geometric_model_right_leg(
                gen.getFootRight(),
                get_rotation_matrix_from_rotation_vector(gen.getYawAngleFootRight(), up), right),
            1);
  for (int j = 0; j < 6; ++j) {
    const double sign = (j >= 2 && j <= 4) ? -1 : 1;
    EXPECT_DOUBLE_EQ(theta_left[j], sign * left[j]) << j;
    EXPECT_DOUBLE_EQ(theta_right[j], sign * right[j]) << j;
  }
  // The speed is the angle still to go, in degrees, divided by 4. The minus before 180 is the flip
  // of the pitch joints, and 0.005 is half of the last printed digit.
  EXPECT_NEAR(commands[4].second, (-180 * left[2] / kPi - sensed_llj3) / 4, 0.005);   // lle3
  EXPECT_NEAR(commands[7].second, (-180 * right[3] / kPi - sensed_rlj4) / 4, 0.005);  // rle4
  EXPECT_NEAR(commands[0].second, 180 * left[0] / kPi / 4, 0.005);                    // lle1
}

TEST(LegSpeedCommands, WorkedExampleAndOrder) {
  // Targets are in radians, sensed angles in degrees. For lle3, -0.5 rad is -28.65 degrees; less
  // the sensed -20 this leaves -8.65, and a quarter of it is -2.16. rle2 has target 0 and sensed
  // 10, which gives -2.50.
  const double left[6] = {0, 0, -0.5, 0, 0, 0};  // a hip pitch of 0.5 rad, flipped
  const double right[6] = {0.1, 0, 0, 0, 0, -0.2};
  const double sensed_left[6] = {0, 0, -20, 0, 0, 0};
  const double sensed_right[6] = {0, 10, 0, 0, 0, 0};
  char text[kLegCommandsCapacity];
  const size_t length = FormatLegSpeedCommands(left, right, sensed_left, sensed_right, text);
  EXPECT_EQ(std::string(text, length),
            "(lle1 0.00)(rle1 1.43)(lle2 0.00)(rle2 -2.50)(lle3 -2.16)(rle3 0.00)"
            "(lle4 0.00)(rle4 0.00)(lle5 0.00)(rle5 0.00)(lle6 0.00)(rle6 -2.86)");
}

// The text is exactly what "(%s %.2f)" makes of each speed, ties and signed zeros included.
TEST(LegSpeedCommands, TextIsPrintfsTwoDecimals) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> angle(-2.5, 2.5), sensed(-130, 130);
  std::uniform_int_distribution<int> exponent(-12, 40);
  const double kTies[] = {0.125, -0.125, 0.375, 2.675, -2.675, 0.005, -0.005, 1e-9, -1e-9, 0};
  for (int round = 0; round < 2000; ++round) {
    double left[6], right[6], sensed_left[6], sensed_right[6];
    for (int j = 0; j < 6; ++j) {
      left[j] = angle(random);
      right[j] = angle(random);
      sensed_left[j] = sensed(random);
      // Every third round scales the right side by 2^-12 to 2^40, to reach speeds that round to
      // zero as well as speeds with many digits.
      sensed_right[j] =
          round % 3 == 0 ? std::ldexp(sensed(random), exponent(random)) : sensed(random);
    }
    if (round < 10) {  // speeds that land exactly on ties and zeros
      for (int j = 0; j < 6; ++j) {
        left[j] = 0;
        // A target of 0 and a sensed angle of -4 * t give the speed (0 + 4 * t) / 4 = t. Over the
        // ten rounds (round + j) % 10 brings each value to all six left joints.
        sensed_left[j] = -4 * kTies[(round + j) % 10];
      }
    }
    char expected[kLegCommandsCapacity * 2];
    int used = 0;
    for (int j = 0; j < 6; ++j) {
      for (int side = 0; side < 2; ++side) {
        const double target = side == 0 ? left[j] : right[j];
        const double now = side == 0 ? sensed_left[j] : sensed_right[j];
        const float speed = static_cast<float>((180 * target / kPi - now) / 4);
        used += std::snprintf(expected + used, sizeof expected - used, "(%s %.2f)",
                              kLegOrder[2 * j + side], speed);
      }
    }
    char text[kLegCommandsCapacity];
    const size_t length = FormatLegSpeedCommands(left, right, sensed_left, sensed_right, text);
    ASSERT_EQ(std::string(text, length), expected) << "round " << round;
  }
}

TEST(LegSpeedCommands, ExtremeSensedAnglesStayInsideTheBuffer) {
  const double zero[6] = {};
  // The speed becomes 3e38 / 4 = 7.5e37, which has 38 digits before the point when written in
  // full, for each of the 12 joints.
  const double huge[6] = {-3e38, -3e38, -3e38, -3e38, -3e38, -3e38};
  char text[kLegCommandsCapacity];
  const size_t length = FormatLegSpeedCommands(zero, zero, huge, huge, text);
  EXPECT_LT(length, kLegCommandsCapacity);
  EXPECT_EQ(Commands(std::string(text, length)).size(), 12u);
}

TEST_F(WalkRequest, ZeroRequestCompletesWithTheStopCommands) {
  agent->init_apply(0, 0, 0);
  // A request of zero still runs the 17 approach calls and the start. The generator then stays
  // finished, so the very next call returns the stop commands.
  ApproachAndStart();
  EXPECT_TRUE(agent->walk_gen->walk_finished);  // nothing to do
  EXPECT_EQ(Apply(), kStopCommands);
  EXPECT_TRUE(agent->walk_is_active());
  EXPECT_EQ(Apply(), "");
  EXPECT_FALSE(agent->walk_is_active());
}

TEST_F(WalkRequest, StepTimeAndTurnCentreReachTheGenerator) {
  agent->init_apply(1, 0, 0);
  ApproachAndStart(0.17f);
  EXPECT_EQ(agent->walk_gen->walk_x, 1);
  EXPECT_EQ(agent->walk_gen->n_sup, 9);  // 0.17 s rounds to 9 samples

  // The first request is still in progress, and a further init_apply would end the process.
  // Resetting both states and taking a new agent clears the way for the turn.
  ResetWalkRequestSequence();
  ResetKeyframePlayback();
  NewAgent();
  agent->init_apply(0, 0, 1.570796f);
  ApproachAndStart(0.24f);
  EXPECT_NEAR(agent->walk_gen->walk_angle, 1.570796, 1e-6);
  EXPECT_NEAR(agent->walk_gen->rot_center_x, -0.01, 1e-12);
  EXPECT_EQ(agent->walk_gen->n_sup, 9);  // turns always step in 0.18 s
}

TEST_F(WalkRequest, AnAbandonedRequestContinuesWhereItStopped) {
  agent->init_apply(0.3f, 0, 0);
  for (int call = 0; call < 5; ++call) Apply();
  // The caller stops calling for a while; the request stays in progress.
  EXPECT_TRUE(agent->walk_is_active());
  for (int call = 5; call < 17; ++call) EXPECT_EQ(Apply(), "");
  EXPECT_EQ(Apply(), "");
  EXPECT_EQ(agent->output_stream.str(), kStopCommands);  // the start call, right after 17
  EXPECT_FALSE(agent->walk_gen->walk_finished);
}

using WalkRequestDeathTest = WalkRequest;

TEST_F(WalkRequestDeathTest, RequestWhileOneIsInProgressEndsTheProcess) {
  agent->init_apply(0.3f, 0, 0);
  // init_apply alone does not put a request in progress; this first call does. EXPECT_EXIT runs
  // the second request in a child process, so the test itself survives the exit.
  Apply();
  EXPECT_EXIT(agent->init_apply(0.1f, 0, 0), testing::ExitedWithCode(1),
              "^ init_apply apply_walk_done == false ERROR\n$");
}

TEST_F(WalkRequestDeathTest, ForwardAndSidewaysWithAStoredTurnEndsTheProcess) {
  // The turn stays stored in rot_angle, and the next request is checked against it although it
  // asks for no turn itself.
  agent->init_apply(0, 0, 0.5f);
  EXPECT_EXIT(agent->init_apply(0.1f, 0.1f, 0), testing::ExitedWithCode(1),
              "^ \\(_f != 0.0 && _s != 0.0 && rot_angle != 0\\) ERROR\n$");
  // Without a stored turn the same request is taken.
  agent->rot_angle = 0;
  agent->init_apply(0.1f, 0.1f, 0);
  EXPECT_NEAR(agent->walk_f, 0.1, 1e-6);
  EXPECT_NEAR(agent->walk_s, 0.1, 1e-6);
}

}  // namespace
