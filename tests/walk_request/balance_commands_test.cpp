// The balance feedback in the walk's commands: a lean read before a cycle moves that cycle's leg
// speed commands by the gain's correction, and the arm swing adds the shoulders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "agent/nao_behavior.h"
#include "motion/keyframe_playback.h"
#include "motion/walk_request.h"
#include "walk/walk.h"

namespace balance_commands {

constexpr double kDegreesPerRadian = 180 / 3.141592653589793;

std::map<std::string, double> CommandMap(const std::string& text) {
  std::map<std::string, double> commands;
  for (size_t at = 0; at < text.size();) {
    char name[16];
    double value;
    int used = 0;
    if (std::sscanf(text.c_str() + at, "(%15s %lf)%n", name, &value, &used) != 2 || used == 0)
      return {};
    commands[name] = value;
    at += used;
  }
  return commands;
}

balance_reading LeaningForward(double pitch) {
  balance_reading r;
  r.acc_x = -9.81 * std::sin(pitch);
  r.acc_z = 9.81 * std::cos(pitch);
  return r;
}

balance_reading LeaningLeft(double roll) {
  balance_reading r;
  r.acc_y = -9.81 * std::sin(roll);
  r.acc_z = 9.81 * std::cos(roll);
  return r;
}

class BalanceCommands : public testing::Test {
 protected:
  void TearDown() override {
    ResetWalkRequestSequence();
    ResetKeyframePlayback();
  }
  // An agent with `tunables`, `cycles` cycles into a forward walk, having read `reading` since
  // long before.
  void WalkInto(const Tunables& tunables, const balance_reading& reading, int cycles) {
    ResetWalkRequestSequence();
    ResetKeyframePlayback();
    testing::internal::CaptureStdout();
    agent = std::make_unique<NaoBehavior>(tunables);
    agent->SetupJointIDMap();
    ASSERT_TRUE(agent->stand3_motion.load("dataWalk/stand3.dat", agent.get()));
    agent->init_apply(0.6f, 0, 0);
    for (int i = 0; i < 400; ++i) agent->walk_gen->sense(reading);
    for (int i = 0; i < cycles; ++i) {
      agent->output_stream.str("");
      agent->apply_walk(0.24f, 0);
    }
    testing::internal::GetCapturedStdout();
  }
  // This cycle's commands with the agent's gains, and with every gain 0 from the same state.
  void NextCommands(std::map<std::string, double>& tuned, std::map<std::string, double>& designed) {
    const walk before = *agent->walk_gen;
    const WalkRequestSequence sequence = walk_request_sequence();
    tuned = CommandMap(agent->apply_walk(0.24f, 0));
    *agent->walk_gen = before;
    agent->walk_gen->feedback = balance_feedback();
    walk_request_sequence() = sequence;
    designed = CommandMap(agent->apply_walk(0.24f, 0));
  }
  std::unique_ptr<NaoBehavior> agent;
};

struct CommandCase {
  const char* name;
  double walk_params::*gain;
  double value;
  balance_reading reading;
  const char* joint;  // the effector of the left leg; the right's is "r" + the rest
  double correction;  // rad, in the server's sense of the joint
};
const CommandCase kCommands[] = {
    {"ankles toes-up with a forward lean", &walk_params::balance_ankle_pitch_tilt, -0.3,
     LeaningForward(0.2), "lle5", 0.06},
    {"thighs back with a forward lean", &walk_params::balance_hip_pitch_tilt, 0.3,
     LeaningForward(0.2), "lle3", -0.06},
    {"ankles rolled against a lean left", &walk_params::balance_ankle_roll_tilt, 0.3,
     LeaningLeft(0.2), "lle6", 0.06},
    {"hips rolled against a lean left", &walk_params::balance_hip_roll_tilt, -0.3, LeaningLeft(0.2),
     "lle2", -0.06},
};

TEST_F(BalanceCommands, ALeanMovesTheNextCommandOfTheSupportingLegsByTheGainsCorrection) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.name);
    Tunables tunables;
    tunables.walk.*c.gain = c.value;
    // Both feet down (the pendulum starts), then each foot supporting in turn.
    for (const int cycles : {22, 40, 52}) {
      SCOPED_TRACE(cycles);
      WalkInto(tunables, c.reading, cycles);
      std::map<std::string, double> tuned, designed;
      NextCommands(tuned, designed);
      ASSERT_EQ(tuned.size(), 12u);
      ASSERT_EQ(designed.size(), 12u);
      const walk& w = *agent->walk_gen;
      const bool left_swings = w.stepping && !w.swing_flag;
      const bool right_swings = w.stepping && w.swing_flag;
      const double moved = c.correction * kDegreesPerRadian / 4;
      int corrected_legs = 0;
      for (const auto& [name, speed] : tuned) {
        const bool left = name[0] == 'l';
        const bool corrected = name.substr(1) == std::string(c.joint).substr(1) &&
                               !(left ? left_swings : right_swings);
        corrected_legs += corrected;
        EXPECT_NEAR(speed - designed[name], corrected ? moved : 0, 0.011) << name;
      }
      EXPECT_EQ(corrected_legs, w.stepping ? 1 : 2);
    }
  }
}

TEST_F(BalanceCommands, ArmsSwingAgainstTheLegsOnlyWithTheirGain) {
  Tunables tunables;
  tunables.walk.arm_swing = 2;
  WalkInto(tunables, balance_reading(), 40);
  std::map<std::string, double> tuned, designed;
  NextCommands(tuned, designed);
  EXPECT_EQ(designed.count("lae1") + designed.count("rae1"), 0u);
  ASSERT_EQ(tuned.count("lae1") + tuned.count("rae1"), 2u);
  const walk& w = *agent->walk_gen;
  const double lead = w.getFootLeft()[0] - w.getFootRight()[0];
  ASSERT_GT(std::fabs(lead), 0.01) << "a sample with one foot ahead";
  // From the same sensed shoulders, the left arm is driven back as far as the right forward.
  const double left = tuned["lae1"], right = tuned["rae1"];
  EXPECT_NEAR(left - right, -2 * 2 * lead * kDegreesPerRadian / 4, 0.011);
}

}  // namespace balance_commands
