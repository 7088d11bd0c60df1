// The practice server's robot body: kinematic pose, joints, sensors, falls and getting up.
#include <gtest/gtest.h>

#include <cmath>

#include "practice/match.h"
#include "practice/robot.h"
#include "walk/leg_kinematics.h"

namespace practice {
namespace {

// Sets leg angles (server convention, degrees) on both legs: hip pitch, knee, ankle pitch.
void set_sagittal(Robot& robot, double hip, double knee, double ankle) {
  for (int first : {kLHipYawPitch, kRHipYawPitch}) {
    robot.set_angle(first + 2, hip * kRadPerDeg);
    robot.set_angle(first + 3, knee * kRadPerDeg);
    robot.set_angle(first + 4, ankle * kRadPerDeg);
  }
}

// Both legs folded out like a frog's (hip yaw-pitch, outward hip roll; the right leg mirrored),
// then hip, knee and ankle pitch as set_sagittal.
void set_frog(Robot& robot, double yaw_pitch, double roll_out, double hip, double knee,
              double ankle) {
  robot.set_angle(kLHipYawPitch, yaw_pitch * kRadPerDeg);
  robot.set_angle(kRHipYawPitch, yaw_pitch * kRadPerDeg);
  robot.set_angle(kLHipYawPitch + 1, roll_out * kRadPerDeg);
  robot.set_angle(kRHipYawPitch + 1, -roll_out * kRadPerDeg);
  set_sagittal(robot, hip, knee, ankle);
}

void set_arms_pitch(Robot& robot, double pitch) {
  robot.set_angle(kLShoulderPitch, pitch * kRadPerDeg);
  robot.set_angle(kRShoulderPitch, pitch * kRadPerDeg);
}

void steps(Robot& robot, int n) {
  for (int i = 0; i < n; ++i) robot.step(Match::kCycle);
}

double lean_deg(const Robot& robot) {
  return std::acos(robot.torso().R.m[2][2]) / kRadPerDeg;
}

TEST(PracticeBody, StraightLegsCarryTheTorsoAtItsStandingHeight) {
  Robot robot;
  robot.place(1, 2, 0);
  EXPECT_NEAR(robot.torso().t.x, 1, 1e-9);
  EXPECT_NEAR(robot.torso().t.y, 2, 1e-9);
  EXPECT_NEAR(robot.torso().t.z, 0.385, 1e-9);
  EXPECT_NEAR(robot.camera().t.z, 0.54, 1e-9);
  // Soles under the hips, 0.01 behind the torso centre.
  EXPECT_NEAR(robot.sole(kLeft).t.x, 0.99, 1e-9);
  EXPECT_NEAR(robot.sole(kLeft).t.y, 2.055, 1e-9);
  EXPECT_NEAR(robot.sole(kRight).t.y, 1.945, 1e-9);
  EXPECT_NEAR(robot.sole(kRight).t.z, 0, 1e-9);
}

struct PoseCase {
  const char* what;
  double hip, knee, ankle;  // server convention, degrees, both legs
  double x, z, lean_deg;    // torso after one step from the straight stance at the origin
};

// Both soles stay where the straight stance put them (x = -0.01); the torso follows.
const PoseCase kPoseCases[] = {
    {"squat with the torso upright over the ankles", 30, -60, 30, -0.01, 0.355526, 0},
    {"ankles tipping the robot 20° forward", 0, 0, 20, 0.113974, 0.361377, 20},
    {"knees bent alone lean the torso back", 0, -40, 0, -0.153395, 0.336448, 40},
};

TEST(PracticeBody, LegChainAtKnownAnglesPutsTheTorsoWhereItShouldBe) {
  for (const PoseCase& c : kPoseCases) {
    SCOPED_TRACE(c.what);
    Robot robot;
    set_sagittal(robot, c.hip, c.knee, c.ankle);
    robot.step(Match::kCycle);
    EXPECT_NEAR(robot.torso().t.x, c.x, 1e-5);
    EXPECT_NEAR(robot.torso().t.y, 0, 1e-9);
    EXPECT_NEAR(robot.torso().t.z, c.z, 1e-5);
    EXPECT_NEAR(lean_deg(robot), c.lean_deg, 1e-6);
    EXPECT_NEAR(robot.sole(kLeft).t.x, -0.01, 1e-9);
    EXPECT_NEAR(robot.sole(kLeft).t.z, 0, 1e-9);
  }
}

// The player's leg model (the same robot) turns a sole target into leg angles; played on the
// practice body, those angles must put the sole where the player wanted it.
TEST(PracticeBody, AnglesFromThePlayersLegModelReachTheirSoleTargets) {
  struct Target {
    double x, y, z, yaw;
  };
  const Target kTargets[] = {
      {0.0, 0.0, -0.30, 0.0},  {0.04, 0.01, -0.31, 0.0},  {-0.03, -0.02, -0.29, 0.0},
      {0.02, 0.0, -0.30, 0.3}, {0.0, 0.02, -0.32, -0.25},
  };
  for (const Side side : {kLeft, kRight}) {
    const double sign = side == kLeft ? 1 : -1;
    for (const Target& t : kTargets) {
      // Each foot turns outwards only: its hip yaw-pitch ranges over -90 … 1 degrees.
      const double yaw = sign * std::fabs(t.yaw);
      SCOPED_TRACE(testing::Message() << "side " << side << " target " << t.x << ", " << t.y << ", "
                                      << t.z << " yaw " << yaw);
      const Vector_<double> p(t.x, sign * (HipOffsetY + t.y), t.z);
      const Matrix_<double> R =
          get_rotation_matrix_from_rotation_vector(yaw, Vector_<double>(0, 0, 1));
      double theta[6];
      const int code = side == kLeft ? nao_inverse_geometric_model_left_leg(p, R, theta)
                                     : nao_inverse_geometric_model_right_leg(p, R, theta);
      ASSERT_EQ(code, 1);
      Robot robot;
      const int first = side == kLeft ? kLHipYawPitch : kRHipYawPitch;
      // The player negates hip pitch, knee and ankle pitch for the server.
      const double server_sign[6] = {1, 1, -1, -1, -1, 1};
      for (int j = 0; j < 6; ++j) robot.set_angle(first + j, server_sign[j] * theta[j]);
      robot.place(0, 0, 0);
      const Pose sole = inverse(robot.torso()) * robot.sole(side);
      // The player's hips sit on the torso's centre line, the model's 0.01 behind it.
      EXPECT_NEAR(sole.t.x + 0.01, p[0], 1e-9);
      EXPECT_NEAR(sole.t.y, p[1], 1e-9);
      EXPECT_NEAR(sole.t.z, p[2], 1e-9);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(sole.R.m[i][j], R[i][j], 1e-9);
      }
    }
  }
}

TEST(PracticeBody, TurningTheSupportLegsHipYawPitchTurnsTheRobot) {
  // Stand on the left leg, its sole 0.30 below the torso as the player's leg model bends it,
  // the right foot drawn up; then turn the left foot 0.3 rad outwards with the same model: the
  // foot stays where it is on the ground and the robot turns 0.3 rad to the right, upright.
  const double server_sign[6] = {1, 1, -1, -1, -1, 1};
  const Vector_<double> target(0, HipOffsetY, -0.30);
  Robot robot;
  for (double yaw : {0.0, 0.3}) {
    double theta[6];
    const Matrix_<double> R =
        get_rotation_matrix_from_rotation_vector(yaw, Vector_<double>(0, 0, 1));
    ASSERT_EQ(nao_inverse_geometric_model_left_leg(target, R, theta), 1);
    for (int j = 0; j < 6; ++j) robot.set_angle(kLHipYawPitch + j, server_sign[j] * theta[j]);
    if (yaw == 0) {
      robot.set_angle(kRHipPitch, 70 * kRadPerDeg);
      robot.set_angle(kRKnee, -120 * kRadPerDeg);
      robot.set_angle(kRAnklePitch, 50 * kRadPerDeg);
      robot.place(0, 0, 0);
    }
    robot.step(Match::kCycle);
  }
  EXPECT_FALSE(robot.foot_contact(kRight).touching);
  EXPECT_NEAR(robot.heading(), -0.3, 1e-9);
  EXPECT_NEAR(lean_deg(robot), 0, 1e-6);
  EXPECT_NEAR(robot.sole(kLeft).t.x, -0.01, 1e-9);  // under the hip, as placed at the origin
  EXPECT_NEAR(robot.sole(kLeft).t.y, HipOffsetY, 1e-9);
}

TEST(PracticeBody, TheLowerSoleTakesOverTheSupport) {
  Robot robot;
  robot.place(0, 0, 0);
  // Bend the left knee only: the left sole rises, the right one carries the robot.
  robot.set_angle(kLHipPitch, 30 * kRadPerDeg);
  robot.set_angle(kLKnee, -60 * kRadPerDeg);
  robot.set_angle(kLAnklePitch, 30 * kRadPerDeg);
  robot.step(Match::kCycle);
  EXPECT_TRUE(robot.foot_contact(kRight).touching);
  EXPECT_FALSE(robot.foot_contact(kLeft).touching);
  EXPECT_NEAR(robot.torso().t.z, 0.385, 1e-9);
  // Stretch it again, a little further down than the right leg reaches: it takes over.
  robot.set_angle(kLHipPitch, 0);
  robot.set_angle(kLKnee, 0);
  robot.set_angle(kLAnklePitch, 0);
  robot.set_angle(kRKnee, -20 * kRadPerDeg);
  robot.set_angle(kRHipPitch, 10 * kRadPerDeg);
  robot.set_angle(kRAnklePitch, 10 * kRadPerDeg);
  robot.step(Match::kCycle);
  EXPECT_TRUE(robot.foot_contact(kLeft).touching);
  EXPECT_NEAR(robot.sole(kLeft).t.z, 0, 1e-9);
  EXPECT_GT(robot.sole(kRight).t.z, 0.001);
}

TEST(PracticeBody, SpeedsStayInForceAndAnglesStopAtTheirRange) {
  Robot robot;
  robot.command_speed(kHeadYaw, 1.0);
  robot.step(Match::kCycle);
  EXPECT_NEAR(robot.angle(kHeadYaw) / kRadPerDeg, 1.146, 0.001);
  steps(robot, 48);  // no new command: it keeps turning
  EXPECT_NEAR(robot.angle(kHeadYaw), 49 * 0.02, 1e-9);
  steps(robot, 100);
  EXPECT_NEAR(robot.angle(kHeadYaw) / kRadPerDeg, 120, 1e-9);
  robot.command_speed(kHeadYaw, -100);  // clamped to the maximal speed
  robot.step(Match::kCycle);
  EXPECT_NEAR(robot.angle(kHeadYaw), 120 * kRadPerDeg - 6.14 * Match::kCycle, 1e-9);
  robot.command_speed(kHeadYaw, 0);
  const double stopped = robot.angle(kHeadYaw);
  steps(robot, 10);
  EXPECT_EQ(robot.angle(kHeadYaw), stopped);
}

TEST(PracticeBody, SensorsReportTheUprightStanceInTheServerFrame) {
  Robot robot;
  robot.step(Match::kCycle);
  const Vec3 acc = robot.acceleration();
  EXPECT_NEAR(acc.x, 0, 1e-9);
  EXPECT_NEAR(acc.y, 0, 1e-9);
  EXPECT_NEAR(acc.z, 9.81, 1e-9);
  for (Side side : {kLeft, kRight}) {
    const FootContact foot = robot.foot_contact(side);
    EXPECT_TRUE(foot.touching);
    EXPECT_NEAR(foot.force.z, 4.61 * 9.81 / 2, 0.1);  // about 22.6 N per foot
  }
  // Lifting the right foot puts the whole weight on the left one.
  robot.set_angle(kRHipPitch, 30 * kRadPerDeg);
  robot.set_angle(kRKnee, -60 * kRadPerDeg);
  robot.step(Match::kCycle);
  EXPECT_FALSE(robot.foot_contact(kRight).touching);
  EXPECT_NEAR(robot.foot_contact(kLeft).force.z, 4.61 * 9.81, 1e-9);
}

TEST(PracticeBody, GyroscopeReadsTheTorsoTurnInDegreesPerSecond) {
  Robot robot;
  robot.step(Match::kCycle);
  // Ankles turning toes-up at 0.5 rad/s tip the robot forward at that rate: about the
  // server frame's -x axis (x points to the robot's right).
  robot.command_speed(kLAnklePitch, 0.5);
  robot.command_speed(kRAnklePitch, 0.5);
  robot.step(Match::kCycle);
  const Vec3 gyro = robot.gyro_deg_per_s();
  EXPECT_NEAR(gyro.x, -0.5 / kRadPerDeg, 1e-6);
  EXPECT_NEAR(gyro.y, 0, 1e-6);
  EXPECT_NEAR(gyro.z, 0, 1e-6);
  // Leaning forward, gravity's reaction shows on the forward axis.
  EXPECT_LT(robot.acceleration().y, 0);
}

TEST(PracticeBody, LeaningPastFortyFiveDegreesTopplesAtOnce) {
  Robot robot;
  robot.set_angle(kLAnklePitch, 50 * kRadPerDeg);
  robot.set_angle(kRAnklePitch, 50 * kRadPerDeg);
  robot.step(Match::kCycle);
  EXPECT_EQ(robot.posture(), Posture::kLyingOnFront);
  EXPECT_EQ(robot.falls, 1);
  EXPECT_LT(robot.acceleration().y, -9);

  Robot back;
  back.set_angle(kLKnee, -100 * kRadPerDeg);
  back.set_angle(kRKnee, -100 * kRadPerDeg);
  back.step(Match::kCycle);
  EXPECT_EQ(back.posture(), Posture::kLyingOnBack);
  EXPECT_GT(back.acceleration().y, 9);
}

TEST(PracticeBody, CentreOfMassOutsideTheFeetTopplesAfterAFifthOfASecond) {
  Robot robot;
  // 40° is not enough to topple by itself, but the body hangs far over the toes.
  robot.set_angle(kLAnklePitch, 40 * kRadPerDeg);
  robot.set_angle(kRAnklePitch, 40 * kRadPerDeg);
  steps(robot, 9);
  EXPECT_EQ(robot.posture(), Posture::kStanding);
  robot.step(Match::kCycle);
  EXPECT_EQ(robot.posture(), Posture::kLyingOnFront);

  // 20° keeps the centre of mass over the feet.
  Robot steady;
  steady.set_angle(kLAnklePitch, 20 * kRadPerDeg);
  steady.set_angle(kRAnklePitch, 20 * kRadPerDeg);
  steps(steady, 100);
  EXPECT_EQ(steady.posture(), Posture::kStanding);
}

TEST(PracticeBody, LyingAccelerationMatchesTheRobotModel) {
  Robot robot;
  robot.knock_over(Posture::kLyingOnBack);
  Vec3 acc = robot.acceleration();
  EXPECT_NEAR(acc.x, 0, 1e-6);
  EXPECT_NEAR(acc.y, 9.81, 0.01);
  EXPECT_NEAR(acc.z, -0.2, 0.01);
  EXPECT_FALSE(robot.foot_contact(kLeft).touching);
  robot.knock_over(Posture::kLyingOnFront);
  acc = robot.acceleration();
  EXPECT_NEAR(acc.y, -9.5, 0.02);
  EXPECT_NEAR(acc.z, 2.4, 0.02);
  EXPECT_EQ(robot.falls, 1);  // knocked over once; turned over while lying
}

// The get-up rule: lying on the front, the legs fold out like a frog's (hip yaw-pitch turned,
// hips rolled out, hips bent past 70°, knees past 100°) and then reach a standing configuration
// for five cycles, at least a second after the fall.
TEST(PracticeBody, GetsUpFromTheFrontAfterFoldingItsLegsOutLikeAFrog) {
  Robot robot;
  robot.place(2, 1, 0.5);
  robot.knock_over(Posture::kLyingOnFront);
  const double lying_heading = robot.heading();
  set_frog(robot, -90, 30, 100, -110, 75);
  steps(robot, 5);
  set_frog(robot, 0, 0, 18, -36, 18);  // the standing pose
  steps(robot, 4);
  EXPECT_TRUE(robot.fallen());  // folded, but not yet lying for a second
  steps(robot, 40);
  EXPECT_TRUE(robot.fallen());  // a second has passed: five cycles in the pose to go
  steps(robot, 5);
  EXPECT_FALSE(robot.fallen());
  EXPECT_EQ(robot.getups, 1);
  EXPECT_NEAR(robot.heading(), lying_heading, 1e-9);
  EXPECT_NEAR(robot.acceleration().z, 9.81, 1e-6);
  steps(robot, 50);
  EXPECT_FALSE(robot.fallen());
}

// On the real server a robot on hands and knees, its feet behind it, never takes its weight onto
// the feet; nor do standing or walking poses lift a lying robot.
TEST(PracticeBody, PosesThatDoNotStandALyingRobotUp) {
  struct Case {
    const char* what;
    double yaw_pitch, roll_out, hip, knee, ankle;
  };
  const Case cases[] = {
      {"hands and knees, legs straight back", 0, 0, 95, -125, 40},
      {"frog without the hips rolled out", -90, 0, 100, -110, 75},
      {"frog with the knees barely bent", -90, 30, 100, -60, 75},
      {"the standing pose", 0, 0, 18, -36, 18},
      {"the walk's start pose", 0, 0, 38.32, -96.76, 58.44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot robot;
    robot.knock_over(Posture::kLyingOnFront);
    set_frog(robot, c.yaw_pitch, c.roll_out, c.hip, c.knee, c.ankle);
    steps(robot, 100);
    set_frog(robot, 0, 0, 18, -36, 18);
    steps(robot, 100);
    EXPECT_TRUE(robot.fallen());
    EXPECT_EQ(robot.getups, 0);
  }
}

// From the back the robot sits up (arms pushed down behind it, hips bent) and, sitting, folds its
// legs out and tips forward onto its front, facing the way it lay. A side roll does nothing:
// on the real server the robot's arms and shoulders hold it on its back.
TEST(PracticeBody, FromTheBackItSitsUpAndTipsOntoItsFront) {
  struct Case {
    const char* what;
    double arms, hip;  // while sitting up
    bool folded;       // with the legs already folded out
    bool frog_after;   // then folds its legs out like a frog's …
    double roll_out;   // … with the hips rolled out this far
    bool onto_front;
  };
  const Case cases[] = {
      {"sits up, then frog", -120, 100, false, true, 30, true},
      {"sits up, then folds its legs rolled out 12° (where the turn's 15° stop)", -120, 100, false,
       true, 12, true},
      {"sits up, then folds its legs barely rolled out", -120, 100, false, true, 5, false},
      {"arms hanging: cannot sit up", -90, 100, false, true, 30, false},
      {"hips straight: cannot sit up", -120, 0, false, false, 30, false},
      {"sits up but keeps its legs straight", -120, 100, false, false, 30, false},
      {"legs folded out: cannot sit up", -120, 100, true, true, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Robot robot;
    robot.place(1, 2, 0);
    robot.knock_over(Posture::kLyingOnBack);
    const double lying_heading = robot.heading();
    const double x = robot.x();
    set_arms_pitch(robot, c.arms);
    if (c.folded) {
      set_frog(robot, -90, 30, c.hip, -110, 75);
    } else {
      set_sagittal(robot, c.hip, 0, 0);
    }
    steps(robot, 3);
    EXPECT_EQ(robot.posture(), Posture::kLyingOnBack);
    if (c.frog_after) set_frog(robot, -90, c.roll_out, 100, -110, 75);
    steps(robot, 3);
    EXPECT_EQ(robot.posture(), c.onto_front ? Posture::kLyingOnFront : Posture::kLyingOnBack);
    if (c.onto_front) {
      EXPECT_LT(robot.acceleration().y, -9);
      EXPECT_NEAR(robot.heading(), lying_heading, 1e-9);
      EXPECT_NEAR(robot.x() - x, 0.2, 0.05);  // tipped forward over its legs
      // The legs it tipped over on must be drawn in afresh: straightening them does not stand.
      set_frog(robot, 0, 0, 18, -36, 18);
      steps(robot, 100);
      EXPECT_TRUE(robot.fallen());
      set_frog(robot, -90, 30, 100, -110, 75);
      steps(robot, 3);
      set_frog(robot, 0, 0, 18, -36, 18);
      steps(robot, 6);
      EXPECT_FALSE(robot.fallen());
    }
  }
}

TEST(PracticeBody, ALegSwungAcrossOnTheBackDoesNotRoll) {
  Robot robot;
  robot.knock_over(Posture::kLyingOnBack);
  robot.set_angle(kRHipPitch, 55 * kRadPerDeg);
  robot.set_angle(kRHipYawPitch + 1, 22 * kRadPerDeg);
  steps(robot, 3);
  robot.set_angle(kRHipPitch, 15 * kRadPerDeg);
  steps(robot, 3);
  EXPECT_EQ(robot.posture(), Posture::kLyingOnBack);
}

// The server's five robot types, as rcssserver3d 0.7.2 builds them: what differs between them.
struct TypeFacts {
  int type;
  double thigh, tibia, hip_y, elbow;
};

const TypeFacts kTypeFacts[] = {
    {0, 0.12, 0.10, 0.055, 0.07}, {1, 0.13832, 0.11832, 0.055, 0.10664},
    {2, 0.12, 0.10, 0.055, 0.07}, {3, 0.147868424, 0.127868424, 0.072954143, 0.125736848},
    {4, 0.12, 0.10, 0.055, 0.07},
};

TEST(PracticeBody, EachRobotTypeStandsOnItsOwnLegs) {
  Robot plain;
  plain.place(1, 2, 0);
  for (const TypeFacts& t : kTypeFacts) {
    SCOPED_TRACE(testing::Message() << "type " << t.type);
    Robot robot(t.type);
    EXPECT_EQ(robot.type(), t.type);
    robot.place(1, 2, 0);
    // Straight, the torso stands its legs' extra length higher than the plain body's 0.385.
    const double extra = t.thigh + t.tibia - 0.22;
    EXPECT_NEAR(robot.torso().t.z, 0.115 + t.thigh + t.tibia + 0.05, 1e-9);
    EXPECT_NEAR(robot.torso().t.z - plain.torso().t.z, extra, 1e-9);
    EXPECT_NEAR(robot.camera().t.z, 0.54 + extra, 1e-9);
    // The soles lie under the hips: type 3's are further apart.
    EXPECT_NEAR(robot.sole(kLeft).t.y - robot.sole(kRight).t.y, 2 * t.hip_y, 1e-9);
    EXPECT_NEAR(robot.sole(kLeft).t.y, 2 + t.hip_y, 1e-9);
    EXPECT_NEAR(robot.sole(kLeft).t.x, 0.99, 1e-9);
    EXPECT_NEAR(robot.sole(kRight).t.z, 0, 1e-9);
    // Arms held straight ahead: the lower arm lies the longer elbow offset further ahead.
    for (Side side : {kLeft, kRight}) {
      EXPECT_NEAR(robot.lower_arm(side).x - plain.lower_arm(side).x, t.elbow - 0.07, 1e-9);
      EXPECT_NEAR(robot.lower_arm(side).z - plain.lower_arm(side).z, extra, 1e-9);
    }
    // Straight and upright it stands, and the hull of its soles holds it.
    steps(robot, 20);
    EXPECT_FALSE(robot.fallen());
  }
  EXPECT_NEAR(Robot(1).torso().t.z, 0.42164, 1e-9);
  EXPECT_NEAR(Robot(3).torso().t.z, 0.440736848, 1e-9);
}

TEST(PracticeBody, TypeTwosAnklesHaveTheirOwnSpeedCaps) {
  struct Caps {
    int type;
    double pitch, roll;
  };
  for (const Caps& c : {Caps{0, 6.14, 6.14}, Caps{2, 8.80667, 3.47234}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Robot robot(c.type);
    for (int first : {kLHipYawPitch, kRHipYawPitch}) {
      EXPECT_EQ(robot.max_speed(first + 4), c.pitch);
      EXPECT_EQ(robot.max_speed(first + 5), c.roll);
      EXPECT_EQ(robot.max_speed(first + 3), 6.14);
    }
    robot.command_speed(kRAnklePitch, 100);
    robot.command_speed(kLAnklePitch, 100);
    robot.command_speed(kRAnkleRoll, 100);
    robot.command_speed(kLAnkleRoll, -100);
    robot.command_speed(kLKnee, -100);
    robot.step(Match::kCycle);
    EXPECT_NEAR(robot.angle(kRAnklePitch), c.pitch * Match::kCycle, 1e-12);
    EXPECT_NEAR(robot.angle(kLAnklePitch), c.pitch * Match::kCycle, 1e-12);
    EXPECT_NEAR(robot.angle(kRAnkleRoll), c.roll * Match::kCycle, 1e-12);
    EXPECT_NEAR(robot.angle(kLAnkleRoll), -c.roll * Match::kCycle, 1e-12);
    EXPECT_NEAR(robot.angle(kLKnee), -6.14 * Match::kCycle, 1e-12);
  }
}

TEST(PracticeBody, TypeFoursToesBendAndHoldAndCarryWeightOnTheGround) {
  Robot plain, toes(4);
  EXPECT_FALSE(plain.has_toes());
  EXPECT_EQ(plain.max_speed(kLToe), 0);  // no toes to move
  plain.command_speed(kLToe, 1);
  steps(plain, 3);
  EXPECT_EQ(plain.angle(kLToe), 0);
  ASSERT_TRUE(toes.has_toes());
  steps(toes, 1);
  steps(plain, 1);
  // Toes flat: the same sole, its weight shared between the foot and the toe, which the centre
  // of mass (a little ahead of the ankles) reaches.
  for (Side side : {kLeft, kRight}) {
    const FootContact foot = toes.foot_contact(side), toe = toes.toe_contact(side);
    EXPECT_TRUE(foot.touching);
    EXPECT_TRUE(toe.touching);
    EXPECT_GT(toe.force.z, 0);
    EXPECT_NEAR(foot.force.z + toe.force.z, plain.foot_contact(side).force.z, 1e-9);
    // The foot body's centre lies behind the whole sole's; others see it there.
    const Vec3 shift = plain.foot_centre(side) - toes.foot_body(side);
    EXPECT_NEAR(shift.x, 0.035517656 / 2, 1e-9);
    EXPECT_NEAR(norm(toes.foot_centre(side) - plain.foot_centre(side)), 0, 1e-12);
  }
  // Leaning forward on the ankles puts more of it on the toes.
  const double flat_share = toes.toe_contact(kLeft).force.z;
  toes.set_angle(kLAnklePitch, 5 * kRadPerDeg);
  toes.set_angle(kRAnklePitch, 5 * kRadPerDeg);
  steps(toes, 1);
  EXPECT_GT(toes.toe_contact(kLeft).force.z, flat_share);
  toes.set_angle(kLAnklePitch, 0);
  toes.set_angle(kRAnklePitch, 0);
  // Toes bent up: they turn at the commanded speed, stay where the command stops them, leave the
  // ground, and the foot carries the sole's weight alone.
  toes.command_speed(kLToe, 1);
  toes.command_speed(kRToe, 100);  // clamped to the common cap
  steps(toes, 10);
  EXPECT_NEAR(toes.angle(kLToe), 0.2, 1e-9);
  EXPECT_NEAR(toes.angle(kRToe), 70 * kRadPerDeg, 1e-9);  // at its range
  toes.command_speed(kLToe, 0);
  steps(toes, 10);
  EXPECT_NEAR(toes.angle(kLToe), 0.2, 1e-9);
  EXPECT_FALSE(toes.fallen());
  for (Side side : {kLeft, kRight}) {
    EXPECT_FALSE(toes.toe_contact(side).touching);
    EXPECT_NEAR(toes.foot_contact(side).force.z, plain.foot_contact(side).force.z, 1e-9);
    // Its centre of pressure stays on the foot body, which ends where the toe begins.
    EXPECT_LE(toes.foot_contact(side).centre_of_pressure.y, (0.16 - 0.035517656) / 2 + 1e-12);
  }
  toes.command_speed(kLToe, -100);
  steps(toes, 10);
  EXPECT_NEAR(toes.angle(kLToe), -1 * kRadPerDeg, 1e-9);
}

}  // namespace
}  // namespace practice
