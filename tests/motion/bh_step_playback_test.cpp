// Playing motions: sequential steps with their shared pacing, the 17-call approach, the dead
// band, the head left alone, mirrored joints, and the stop-everything text.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "motion_fixture.h"

namespace {
using J = NaoBehavior::JointID;

class Playback : public testing::Test {
 protected:
  void SetUp() override { ResetKeyframePlayback(); }

  // One call of next; returns the commands it emitted.
  std::string Next(bh_step& motion, bool* going_on = nullptr) {
    std::ostringstream out;
    const bool result = motion.next(out, agent.get());
    if (going_on != nullptr) *going_on = result;
    return out.str();
  }
  std::string Interpolate(bh_step& motion, bool* going_on = nullptr) {
    std::ostringstream out;
    const bool result = motion.interpolate(0, out, agent.get());
    if (going_on != nullptr) *going_on = result;
    return out.str();
  }

  std::unique_ptr<NaoBehavior> agent = MakeAgent();
};

std::string Command(const char* effector, const char* format, double speed) {
  char text[64];
  std::snprintf(text, sizeof text, format, effector, speed);
  return text;
}

struct SpeedCase {
  const char* what;
  J joint;
  float stored;
  float sensed;
  const char* command;
};

const SpeedCase kSpeedCases[] = {
    {"speed 0.75 is inside the dead band", J::llj1, 10, 7, "(lle1 0)"},
    {"speed 1 leaves it", J::llj1, 10, 6, "(lle1 1)"},
    {"speed -1 leaves it", J::llj1, -10, -6, "(lle1 -1)"},
    {"whole numbers only", J::rlj2, 13, 0, "(rle2 3)"},
    {"a mirrored joint is driven to -30", J::llj3, 30, -30, "(lle3 0)"},
    {"a mirrored joint moves towards -30", J::llj3, 30, -10, "(lle3 -5)"},
    {"arms are mirrored too", J::raj1, 90, 0, "(rae1 -22)"},
    {"an overflowing speed stops the joint", J::llj1, -3e38f, 3e38f, "(lle1 0)"},
};

TEST_F(Playback, NextSpeedIsAQuarterOfTheGapRoundedWithADeadBand) {
  for (const SpeedCase& c : kSpeedCases) {
    SCOPED_TRACE(c.what);
    auto motion = MakeMotion({c.joint}, {{c.stored}});
    SetAngle(*agent, c.joint, c.sensed);
    EXPECT_EQ(Next(*motion), c.command);
  }
}

TEST_F(Playback, EachStepIsPlayedTwice) {
  auto motion = MakeMotion({J::llj1}, {{8}, {16}, {24}});
  const std::vector<std::string> expected = {"(lle1 2)", "(lle1 2)", "(lle1 4)",
                                             "(lle1 4)", "(lle1 6)", "(lle1 6)"};
  for (size_t call = 0; call < expected.size(); ++call) {
    bool going_on;
    EXPECT_EQ(Next(*motion, &going_on), expected[call]) << call;
    EXPECT_EQ(going_on, call + 1 < expected.size()) << call;
  }
  EXPECT_EQ(motion->current_step, 3);
  EXPECT_EQ(keyframe_playback().pass, 0);
}

// The pacing counter is one for all motions: a motion left on an odd call, or an empty one,
// makes the next motion advance on its first call.
TEST_F(Playback, PacingIsSharedByAllMotions) {
  auto abandoned = MakeMotion({J::llj1}, {{40}, {40}});
  auto empty = MakeMotion({}, {});
  auto motion = MakeMotion({J::llj1}, {{8}, {16}, {24}});

  Next(*abandoned);
  EXPECT_EQ(keyframe_playback().pass, 1);
  std::vector<std::string> emitted;
  bool going_on = true;
  while (going_on) emitted.push_back(Next(*motion, &going_on));
  EXPECT_EQ(emitted,
            (std::vector<std::string>{"(lle1 2)", "(lle1 4)", "(lle1 4)", "(lle1 6)", "(lle1 6)"}));

  EXPECT_EQ(Next(*empty, &going_on), "");
  EXPECT_FALSE(going_on);
  EXPECT_EQ(keyframe_playback().pass, 1);
}

// Past its end a motion plays nothing until the caller rewinds it, even when it is full.
TEST_F(Playback, NextPastTheEndReadsNothing) {
  auto motion = std::make_unique<bh_step>();
  motion->head_size = BH_STEP_WIDTH;
  for (int c = 0; c < BH_STEP_WIDTH; ++c) motion->joint_id[c] = c;
  motion->height = BH_STEP_HEIGHT;
  motion->current_step = BH_STEP_HEIGHT;
  bool going_on;
  EXPECT_EQ(Next(*motion, &going_on), "");
  EXPECT_FALSE(going_on);
  EXPECT_EQ(motion->current_step, BH_STEP_HEIGHT);

  motion->current_step = 0;
  EXPECT_NE(Next(*motion, &going_on), "");
  EXPECT_TRUE(going_on);
}

TEST_F(Playback, HeadColumnsAreLeftToTheHeadScan) {
  auto motion = MakeMotion({J::hj1, J::llj1, J::hj2}, {{30, 8, -30}});
  EXPECT_EQ(Next(*motion), "(lle1 2)");
  EXPECT_EQ(Interpolate(*motion), "(lle1 0.00)");
}

TEST_F(Playback, ColumnsAreEmittedInColumnOrder) {
  auto motion = MakeMotion({J::raj4, J::llj1, J::rlj6}, {{8, 8, 8}});
  EXPECT_EQ(Next(*motion), "(rae4 2)(lle1 2)(rle6 2)");
}

// Start 0, target 30, the joint held at 0: the intermediate angle is 2k at call k + 1, so the
// speed is k / 4; the 17th call emits the fraction 16/15 and ends the approach.
TEST_F(Playback, AnApproachTakes17Calls) {
  auto motion = MakeMotion({J::llj1}, {{30}});
  for (int call = 0; call < 17; ++call) {
    bool going_on;
    EXPECT_EQ(Interpolate(*motion, &going_on), Command("lle1", "(%s %.2f)", call / 4.0)) << call;
    EXPECT_EQ(going_on, call < 16) << call;
  }
  EXPECT_FALSE(keyframe_playback().cur_set);
  EXPECT_EQ(keyframe_playback().nb_cur_inc, 0);
  EXPECT_EQ(motion->current_step, 0);
}

TEST_F(Playback, TheStartAngleIsCapturedOnTheFirstCall) {
  auto motion = MakeMotion({J::llj1, J::llj3}, {{30, 30}});
  SetAngle(*agent, J::llj1, 10);
  SetAngle(*agent, J::llj3, 0);
  EXPECT_EQ(Interpolate(*motion), "(lle1 0.00)(lle3 0.00)");
  EXPECT_FLOAT_EQ(keyframe_playback().cur0[0], 10);
  // The joint has moved; the line still starts at 10: (30 - 10) / 15 + 10 = 11.33.
  // The mirrored joint heads for -30: -30 / 15 = -2.
  SetAngle(*agent, J::llj1, 12);
  EXPECT_EQ(Interpolate(*motion), "(lle1 -0.08)(lle3 -0.25)");
}

TEST_F(Playback, AJointAlreadyAtItsTargetStillTakes17Calls) {
  auto motion = MakeMotion({J::rlj4}, {{-40}});
  SetAngle(*agent, J::rlj4, 40);
  int calls = 0;
  bool going_on = true;
  while (going_on) {
    EXPECT_EQ(Interpolate(*motion, &going_on), "(rle4 0.00)");
    ++calls;
  }
  EXPECT_EQ(calls, 17);
}

TEST_F(Playback, EachApproachCapturesItsOwnStart) {
  auto motion = MakeMotion({J::llj1}, {{30}});
  bool going_on = true;
  while (going_on) Interpolate(*motion, &going_on);
  SetAngle(*agent, J::llj1, 20);
  EXPECT_EQ(Interpolate(*motion), "(lle1 0.00)");
  EXPECT_EQ(Interpolate(*motion), "(lle1 0.08)");  // (30 - 20) / 15 / 8
}

// An approach left half done goes on with the next motion, matched by column position.
TEST_F(Playback, AHalfDoneApproachContinuesWithTheNextMotion) {
  auto first = MakeMotion({J::llj1}, {{30}});
  auto second = MakeMotion({J::rlj1}, {{-60}});
  for (int call = 0; call < 5; ++call) Interpolate(*first);
  SetAngle(*agent, J::rlj1, -10);
  // Start 0 from the first motion, fraction 5/15 of -60: -20; (-20 + 10) / 8.
  EXPECT_EQ(Interpolate(*second), "(rle1 -1.25)");
  int calls = 1;
  bool going_on = true;
  while (going_on) {
    Interpolate(*second, &going_on);
    ++calls;
  }
  EXPECT_EQ(calls, 12);
}

TEST_F(Playback, AMotionWithNothingToApproachEndsAtOnceAndResetsTheApproach) {
  auto motion = MakeMotion({J::llj1}, {{30}});
  auto empty = MakeMotion({}, {});
  auto header_only = MakeMotion({J::llj1}, {});
  for (bh_step* nothing : {empty.get(), header_only.get()}) {
    for (int call = 0; call < 3; ++call) Interpolate(*motion);
    bool going_on;
    EXPECT_EQ(Interpolate(*nothing, &going_on), "");
    EXPECT_FALSE(going_on);
    EXPECT_FALSE(keyframe_playback().cur_set);
    EXPECT_EQ(keyframe_playback().nb_cur_inc, 0);
  }
  EXPECT_EQ(Next(*header_only), "");
}

TEST_F(Playback, ClearAllEffectorStopsArmsAndLegsButNotTheHead) {
  std::ostringstream out;
  out << "x";
  agent->ClearAllEffector(out);
  EXPECT_EQ(out.str(),
            "x(lae1 0)(rae1 0)(lae2 0)(rae2 0)(lae3 0)(rae3 0)(lae4 0)(rae4 0)"
            "(lle1 0)(rle1 0)(lle2 0)(rle2 0)(lle3 0)(rle3 0)(lle4 0)(rle4 0)"
            "(lle5 0)(rle5 0)(lle6 0)(rle6 0)");
}

}  // namespace
