// The agent's reading of body, vision, game-state and hear reports, through Think.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "agent/joints.h"
#include "agent/nao_behavior.h"

namespace {

// An agent past registration: Init and the first Think (the init message) are done.
class Registered : public ::testing::Test {
 protected:
  void SetUp() override {
    agent.Init(2, 0, 0);
    // The first Think only registers and leaves its input unparsed, so without this call the first
    // message a test sends through cycle() would be lost.
    agent.Think("");
  }
  std::string cycle(const std::string& message) { return agent.Think(message); }
  // Narrowed to float so that EXPECT_FLOAT_EQ can compare it with float literals.
  float angle(NaoBehavior::JointID id) { return static_cast<float>(agent.GetJointAngleDeg(id)); }

  NaoBehavior agent;
};

// The agent holds its motions by value (megabytes): keep it off the stack.
std::unique_ptr<NaoBehavior> NewAgent() {
  return std::make_unique<NaoBehavior>();
}

TEST(JointTables, NamesFlagsAndLookups) {
  auto owned = NewAgent();
  NaoBehavior& agent = *owned;
  // This agent never goes through Init, so the test fills the name map itself before looking
  // anything up.
  agent.SetupJointIDMap();
  EXPECT_EQ(agent.joint_id_map.size(), 22u);
  EXPECT_EQ(agent.joint_id_map.at("hj1"), 0);
  EXPECT_EQ(agent.joint_id_map.at("raj4"), 21);
  // The map is keyed by perceptor names only; an effector name such as he1 must not be found.
  EXPECT_EQ(agent.joint_id_map.count("he1"), 0u);
  EXPECT_EQ(gJointEff_2_Str[NaoBehavior::rlj3], "rle3");
  EXPECT_TRUE(is_inverted[NaoBehavior::rlj3]);
  // Every perceptor name maps to the joint whose effector name matches it.
  for (const auto& [name, id] : agent.joint_id_map) {
    std::string effector = name;
    // The letter before the final digit turns a perceptor name into an effector name: hj1 becomes
    // he1, and rlj3 becomes rle3.
    effector[effector.size() - 2] = 'e';
    EXPECT_EQ(gJointEff_2_Str[id], effector) << name;
  }
  int inverted = 0;
  // Counting the flags catches a joint flagged by mistake, which the checks by name would miss.
  for (bool flag : is_inverted) inverted += flag;
  EXPECT_EQ(inverted, 8);
  EXPECT_TRUE(is_inverted[NaoBehavior::llj4] && is_inverted[NaoBehavior::laj1] &&
              is_inverted[NaoBehavior::raj1]);
}

TEST(JointTables, UnsensedJointReadsZeroAndRadiansUseSevenDecimalPi) {
  auto owned = NewAgent();
  NaoBehavior& agent = *owned;
  // A joint that no message has reported reads as 0 instead of failing.
  EXPECT_EQ(agent.GetJointAngleDeg(NaoBehavior::llj2), 0);
  agent.hinge_joints[NaoBehavior::hj1].angle = 90;
  // The expected value must use the same shortened pi: the full constant gives a result about
  // 2.7e-8 larger at 90 degrees, far outside what EXPECT_DOUBLE_EQ tolerates.
  EXPECT_DOUBLE_EQ(agent.GetJointAngleRad(NaoBehavior::hj1), 3.1415926 * 90 / 180);
}

TEST(Registration, FirstThinkReturnsTheInitMessageUnparsed) {
  auto fresh = NewAgent();
  fresh->Init(2, 0, 0);
  // The message carries a valid angle on purpose: hj1 still at 0 and a cycle count of 0 below show
  // that registration ignored it.
  EXPECT_EQ(fresh->Think("(HJ (n hj1) (ax 5))"), "(init (unum 2)(teamname Korvale))");
  EXPECT_EQ(fresh->GetJointAngleDeg(NaoBehavior::hj1), 0);
  EXPECT_EQ(fresh->cycle, 0);
}

TEST_F(Registered, HingeJointsByNameInAnyOrder) {
  cycle("(HJ (n hj2) (ax -15.5))(HJ (ax 7.25) (n llj4))");
  EXPECT_FLOAT_EQ(angle(NaoBehavior::hj2), -15.5f);
  EXPECT_FLOAT_EQ(angle(NaoBehavior::llj4), 7.25f);
  // Neither report may overwrite the -15.5 of the previous cycle.
  cycle("(HJ (n hj2))(HJ (n hj2) (ax 12x))");  // no angle, and one that is not a number
  EXPECT_FLOAT_EQ(angle(NaoBehavior::hj2), -15.5f);
}

TEST_F(Registered, UnknownJointIsReportedAndIgnored) {
  testing::internal::CaptureStderr();
  // The first UJ lacks ax2 and causes the angle2 diagnostic; the second is complete, so its 2 must
  // be stored despite the errors before it.
  cycle("(HJ (n hx9) (ax 1))(UJ (n hj1) (ax1 1))(UJ (n hj1) (ax1 1) (ax2 2))");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("(NaoBehavior) unknown joint id!\n"), std::string::npos);
  EXPECT_NE(err.find("(NaoBehavior) could not parse universal joint angle2!\n"), std::string::npos);
  // Universal joint readings are kept apart from hinge readings, so even the hj1 named by the UJ
  // reports stays at 0 here.
  for (const auto& [id, sense] : agent.hinge_joints) EXPECT_EQ(sense.angle, 0) << id;
  EXPECT_FLOAT_EQ(agent.universal_joints.at(NaoBehavior::hj1).angle2, 2);
}

// Type 4's toe joints are read and driven back to flat; the plain body never commands them.
TEST(ToeJoints, AToedBodyHoldsItsToesFlatAndThePlainBodyLeavesThemAlone) {
  // The toes are driven against their reading at an eighth of the angle: 10.00 gives -1.25 and
  // -4.00 gives 0.50. The hj1 report is an ordinary joint beside them.
  const std::string message = "(HJ (n llj7) (ax 10.00))(HJ (n rlj7) (ax -4.00))(HJ (n hj1) (ax 0))";
  for (const int type : {NaoBehavior::kPlainBody, 0, 4}) {
    SCOPED_TRACE(type);
    auto agent = std::make_unique<NaoBehavior>(Tunables(), type);
    agent->Init(2, 0, 0);
    agent->Think("");
    testing::internal::CaptureStderr();
    const std::string answer = agent->Think(message);
    // The plain bodies must recognise the toe names too, although they send no command for them.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("unknown joint"), std::string::npos);
    const bool toed = type == 4;
    EXPECT_EQ(answer.find("(lle7 -1.25)(rle7 0.50)") != std::string::npos, toed) << answer;
    // The bare le7 matches a toe command of any value, so for the plain bodies this is stricter
    // than the check above.
    EXPECT_EQ(answer.find("le7") != std::string::npos, toed) << answer;
    EXPECT_EQ(agent->hinge_joints.count(NaoBehavior::llj6), 0u);  // a toe is not an ankle
  }
}

struct FallCase {
  const char* name;
  // The x, y and z of the accelerometer, pasted into the report as text. Either sign of x beyond 9
  // means a fall with no side given; y gives the side, positive for the back and negative for the
  // front.
  const char* reading;  // six identical readings
  bool fallen, on_back, on_front;
};
const FallCase kFalls[] = {
    {"on the back", "0 9.5 0", true, true, false},
    {"on the front", "0 -9.5 0", true, false, true},
    {"sideways by x alone", "-9.5 3 0", true, false, false},
    {"x exactly at the threshold", "9 0 0", false, false, false},
    {"z is not examined", "0 0 29.4", false, false, false},
};

TEST_F(Registered, FallIsConfirmedOnTheSixthReadingBeyondTheThreshold) {
  for (const FallCase& c : kFalls) {
    SCOPED_TRACE(c.name);
    // One agent serves all the cases, so the flags of the previous one are cleared by hand. That
    // alone leaves the count of readings full, and the next case would be confirmed on its first
    // reading.
    agent.fallen = agent.fallen_on_back = agent.fallen_on_front = false;
    cycle("(ACC (n torso) (a 0 0 9.81))");  // a calm reading restarts the count
    const std::string report = std::string("(ACC (n torso) (a ") + c.reading + "))";
    for (int i = 0; i < 5; ++i) {
      cycle(report);
      EXPECT_FALSE(agent.fallen) << "reading " << i + 1;
    }
    cycle(report);
    EXPECT_EQ(agent.fallen, c.fallen);
    EXPECT_EQ(agent.fallen_on_back, c.on_back);
    EXPECT_EQ(agent.fallen_on_front, c.on_front);
  }
}

TEST_F(Registered, CalmReadingRestartsTheCountAndAClearedFallReconfirmsAtOnce) {
  cycle("(ACC (n torso) (a 0 0 9.81))");
  for (int i = 0; i < 5; ++i) cycle("(ACC (n torso) (a 9.5 0 0))");
  // Ten readings beyond the threshold surround this calm one, but only five follow it, so no fall
  // may be confirmed yet.
  cycle("(ACC (n torso) (a 0 0 9.8))");
  for (int i = 0; i < 5; ++i) cycle("(ACC (n torso) (a 9.5 0 0))");
  EXPECT_FALSE(agent.fallen);
  cycle("(ACC (n torso) (a 9.5 0 0))");
  ASSERT_TRUE(agent.fallen);
  agent.fallen = false;  // as the get-up does
  // No calm reading came in between, so the count is still full and one reading is enough. The
  // side comes from this reading, whose y is 9.5, and not from the earlier ones along x.
  cycle("(ACC (n torso) (a 0 9.5 0))");
  EXPECT_TRUE(agent.fallen);
  EXPECT_TRUE(agent.fallen_on_back);
}

TEST_F(Registered, VisionRecordsBallAndLandmarksOnly) {
  cycle(
      "(See (B (pol 3.2 -10.5 -8.1)) (F1R (pol 12 30 -2)) (G1L (pol 8.5 20))"
      " (L (pol 1 2 3) (pol 4 5 6)) (P (team Korvale) (id 3) (head (pol 2 0 -5)))"
      " (F2L (pol 1 2 x)) (G2R (id 1) (pol 1 2 3)))");
  // A reference, so the checks after the next cycle see the updated entry. The numbers after pol
  // are distance, phi and theta, in that order.
  const auto& ball = agent.vision_sense[VO_BALL];
  EXPECT_TRUE(ball.seen);
  EXPECT_FLOAT_EQ(ball.dist, 3.2f);
  EXPECT_FLOAT_EQ(ball.theta, -8.1f);
  EXPECT_FLOAT_EQ(ball.phi, -10.5f);
  EXPECT_TRUE(agent.vision_sense[VO_F1R].seen);
  EXPECT_FLOAT_EQ(agent.vision_sense[VO_F1R].phi, 30);
  // G1L has too few numbers, F2L has one that is not a number, and G2R has another element before
  // its pol. L and P are reported but not recorded, and the rest are absent from the message.
  for (int id : {VO_G1L, VO_F2L, VO_G2R, VO_F1L, VO_F2R, VO_G1R, VO_G2L, VO_L, VO_P}) {
    EXPECT_FALSE(agent.vision_sense[id].seen) << id;
  }

  // A message without a See report must clear the seen flags of the cycle before.
  cycle("(time (now 12.3))");
  EXPECT_FALSE(ball.seen);
  EXPECT_FLOAT_EQ(ball.dist, 3.2f);  // the last numbers are kept
}

TEST_F(Registered, ObservationWindowSlotAdvancesEveryCycle) {
  const int before = agent.window_slot;
  // Six cycles go once past the five slots, so the wrap to 0 is covered wherever the slot started;
  // an empty message advances it too.
  for (int i = 1; i <= 6; ++i) {
    cycle("");
    EXPECT_EQ(agent.window_slot, (before + i) % 5);
  }
}

TEST_F(Registered, PlayModes) {
  struct {
    const char* report;
    int mode;
  } const cases[] = {
      {"(GS (t 0.00) (pm BeforeKickOff))", 1},
      {"(GS (t 0.02) (pm PlayOn))", 5},
      {"(GS (pm BeforeKickOff))", 5},
      {"(GS (t 5.0) (pm corner_kick_left))", 5},
      {"(GS (t 5.0) (pm KickIn_Right))", 4},
      {"(GS (t 5.0) (pm Goal_Right))", 7},
      {"(GS (t 5.0) (pm KickIn_Left))", 4},
      {"(GS (t 5.0) (pm kickoff_left))", 4},
      {"(GS (unum 2) (team left) (sl 0) (sr 0) (t 0.00) (pm KickOff_Left))", 2},
      {"(GS (t 1) (pm KickOff_Right))", 3},
      {"(GS (t 1) (pm Goal_Left))", 6},
  };
  // The order of the cases matters, since a report that is not accepted keeps the mode of the one
  // before. BeforeKickOff without a time leaves 5 instead of giving 1, and kickoff_left in lower
  // case leaves 4 where KickOff_Left gives 2.
  for (const auto& c : cases) {
    cycle(c.report);
    EXPECT_EQ(agent.play_mode, c.mode) << c.report;
  }
}

TEST_F(Registered, DispatchByFirstCharacters) {
  testing::internal::CaptureStderr();
  // G alone and GX are skipped; lower-case hear goes to the hear parser.
  cycle("(G (t 1) (pm PlayOn))(GX (t 1) (pm PlayOn))(hear 12.3)");
  // The comparison is exact, so the two skipped reports must not print anything either.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not get sender \n");
  EXPECT_EQ(agent.play_mode, 0);
}

TEST_F(Registered, HearReadsThreeValues) {
  struct {
    const char* report;
    const char* diagnostic;
  } const cases[] = {
      {"(hear 12.3 self hello)", ""},
      {"(hear 12.3)", "could not get sender \n"},
      {"(hear 12.3 -40.5)", "could not get message \n"},
      {"(hear Korvale 12.3 self hello)", "could not get hear time \n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    cycle(c.report);
    // Only the first missing value is reported. The values are taken by position: in the third
    // case -40.5 counts as the sender and the message is missing, and in the last a word stands
    // where the time belongs.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.diagnostic) << c.report;
  }
}

TEST_F(Registered, MalformedMessagesStillGetAnAnswerAndChangeNothing) {
  // Sets an angle and a mode that differ from the initial 0, so that both a reset and a partial
  // update would show.
  cycle("(HJ (n hj1) (ax 4))(GS (t 0) (pm PlayOn))");
  const char* const hostile[] = {"",        "   ",     "(HJ (n hj1) (ax 9)", "HJ",
                                 ")(",      "(((((((", "(See (B (pol)))",    "(See (B))",
                                 "(See B)", "(HJ)",    "(ACC (a 1))"};
  for (const char* message : hostile) {
    cycle(message);
    EXPECT_FLOAT_EQ(angle(NaoBehavior::hj1), 4) << message;
    EXPECT_EQ(agent.play_mode, 5) << message;
    EXPECT_FALSE(agent.vision_sense[VO_BALL].seen) << message;
  }
  // The registering Think is not counted, the valid message above is, and so is each malformed
  // one: 1 + 11 = 12.
  EXPECT_EQ(agent.cycle, 1 + static_cast<int>(std::size(hostile)));
}


// The body's readings in the walk's axes (x forward, y left), the server's being x right, y
// forward; the foot pressure of the message only, weighted by force.
struct BodyReadingCase {
  const char* name;
  const char* message;
  // Expected values: x is the server's y and y is minus the server's x, with rates turned from
  // degrees to radians. For the toes case, cop_x = (-0.04 * 10 + 0.04 * 30) / 40 = 0.02 and cop_y
  // = -(0.02 * 10 - 0.02 * 30) / 40 = 0.01.
  double acc_x, acc_y, acc_z, rate_x, rate_y, cop_x, cop_y;
};
const BodyReadingCase kBodyReadings[] = {
    {"upright on both feet",
     "(GYR (n torso) (rt 0 0 0))(ACC (n torso) (a 0 0 9.81))"
     "(FRP (n lf) (c 0 -0.01 -0.01) (f 0 0 22.6))(FRP (n rf) (c 0 -0.01 -0.01) (f 0 0 22.6))",
     0, 0, 9.81, 0, 0, -0.01, 0},
    {"leaning forward, tipping on",
     "(GYR (n torso) (rt -57.29578 0 0))(ACC (n torso) (a 0 -1.7 9.66))", -1.7, 0, 9.66, 0, 1, 0,
     0},
    {"leaning right, tipping on",
     "(GYR (n torso) (rt 0 28.64789 0))(ACC (n torso) (a -1.7 0 9.66))", 0, 1.7, 9.66, 0.5, 0, 0,
     0},
    {"the right foot's toes pressed three times as hard",
     "(FRP (n lf) (c 0.02 -0.04 0) (f 0 0 10))(FRP (n rf) (c -0.02 0.04 0) (f 0 0 30))", 0, 0, 9.81,
     0, 0, 0.02, 0.01},
    {"a foot pulled off the ground counts for nothing",
     "(FRP (n lf) (c 0.05 0.05 0) (f 0 0 -3))(FRP (n rf) (c 0 0.03 0) (f 0 0 20))", 0, 0, 9.81, 0,
     0, 0.03, 0},
    {"no pressure reported: the centre at the middle", "(GYR (n torso) (rt 0 0 0))", 0, 0, 9.81, 0,
     0, 0, 0},
};

TEST_F(Registered, BodyReadingsComeInTheWalksAxes) {
  for (const BodyReadingCase& c : kBodyReadings) {
    SCOPED_TRACE(c.name);
    // Starts each case from the default reading, whose acceleration of 0 0 9.81 is what the cases
    // without an ACC report expect.
    agent.body_reading = balance_reading();
    cycle(c.message);
    const balance_reading r = agent.BodyReading();
    EXPECT_NEAR(r.acc_x, c.acc_x, 1e-5);
    EXPECT_NEAR(r.acc_y, c.acc_y, 1e-5);
    EXPECT_NEAR(r.acc_z, c.acc_z, 1e-5);
    EXPECT_NEAR(r.rate_x, c.rate_x, 1e-6);
    EXPECT_NEAR(r.rate_y, c.rate_y, 1e-6);
    EXPECT_NEAR(r.cop_x, c.cop_x, 1e-6);
    EXPECT_NEAR(r.cop_y, c.cop_y, 1e-6);
  }
}

}  // namespace
