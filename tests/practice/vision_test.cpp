// The practice server's camera: bearings of landmarks, the view cone, clipped lines and the
// See report.
#include "practice/vision.h"

#include <gtest/gtest.h>

#include <cmath>

#include "practice/ball.h"
#include "practice/field.h"
#include "practice/robot.h"
#include "sexp/predicate.h"

namespace practice {
namespace {

// Finds a landmark of the default field by its text and gives its bearing from the robot's camera.
// An unknown name fails the test and returns an empty Polar, so a typing error in the table shows
// up by name.
Polar seen_from(const Robot& robot, const char* landmark) {
  for (const Landmark& l : Field{}.landmarks) {
    if (std::string_view(l.name) == landmark) return to_polar(robot.camera(), l.position);
  }
  ADD_FAILURE() << "no landmark " << landmark;
  return {};
}

// Lengths are in metres and angles in degrees. Horizontal angles grow to the left and vertical
// ones upwards, both measured from where the camera points. For F1R at (10.5, 7, 0) seen from the
// centre, the direction is atan(7 / 10.5) = 33.69° and the drop is asin(0.54 / 12.631) = 2.45°.
struct BearingCase {
  const char* what;
  double x, y, heading_deg, head_yaw_deg;
  const char* landmark;
  double distance, horizontal, vertical;
  bool visible;
};

// A robot standing straight: camera 0.54 above the ground, turned with the head.
const BearingCase kBearings[] = {
    {"corner flag ahead left", 0, 0, 0, 0, "F1R", 12.6310, 33.6901, -2.4503, true},
    {"corner flag ahead right", 0, 0, 0, 0, "F2R", 12.6310, -33.6901, -2.4503, true},
    {"goal post at its top", 0, 0, 0, 0, "G1R", 10.5507, 5.4403, 1.4121, true},
    {"flag behind", 0, 0, 0, 0, "F1L", 12.6310, 146.3099, -2.4503, false},
    {"head turned left brings the left corner in", 0, 0, 0, 90, "F1L", 12.6310, 56.3099, -2.4503,
     true},
    {"head turned left loses the far post", 0, 0, 0, 90, "G1R", 10.5507, -84.5597, 1.4121, false},
    {"body turned instead of the head", 0, 0, 90, 0, "F1L", 12.6310, 56.3099, -2.4503, true},
    {"from the right team's side of the field", 5, -2, 180, 0, "G2L", 15.5344, -3.6914, 0.9590,
     true},
};

TEST(PracticeVision, LandmarksAtKnownBearings) {
  for (const BearingCase& c : kBearings) {
    // Puts the case's description into the message of any check that fails in this round.
    SCOPED_TRACE(c.what);
    Robot robot;
    // A head turned 90° to the left takes 90° off each horizontal angle: F1L goes from 146.31° to
    // 56.31° and comes into view.
    robot.set_angle(kHeadYaw, c.head_yaw_deg * kRadPerDeg);
    robot.place(c.x, c.y, c.heading_deg * kRadPerDeg);
    const Polar p = seen_from(robot, c.landmark);
    EXPECT_NEAR(p.distance, c.distance, 1e-4);
    EXPECT_NEAR(p.horizontal_deg, c.horizontal, 1e-4);
    EXPECT_NEAR(p.vertical_deg, c.vertical, 1e-4);
    EXPECT_EQ(in_view(p), c.visible);
  }
}

TEST(PracticeVision, HeadPitchTurnsTheCameraAboutTheNeck) {
  Robot robot;
  robot.set_angle(kHeadPitch, -45 * kRadPerDeg);  // looking down
  robot.place(0, 0, 0);
  // The head centre swings 0.065 about the neck, 0.09 above the torso centre.
  const Polar ball = to_polar(robot.camera(), {1, 0, 0.042});
  // The neck is at 0.54 - 0.065 = 0.475. Tilted by 45°, the head centre sits 0.046 further forward
  // and 0.046 above the neck, at height 0.521. The ball is then 0.954 ahead and 0.479 lower, which
  // makes 1.0675.
  EXPECT_NEAR(ball.distance, 1.0675, 1e-4);
  EXPECT_NEAR(ball.horizontal_deg, 0, 1e-9);
  // The ball lies 26.66° below the horizontal and the camera points 45° down, so it appears 45 -
  // 26.66 = 18.34° above the middle of the view.
  EXPECT_NEAR(ball.vertical_deg, 18.3417, 1e-4);
}

TEST(PracticeVision, ViewConeIsSixtyDegreesEachWay) {
  const struct {
    Polar p;
    bool visible;
  } kCases[] = {
      {{5, 59.9, 0}, true},   {{5, 60.1, 0}, false}, {{5, -60.1, 0}, false}, {{5, 0, -59.9}, true},
      {{5, 0, -60.1}, false}, {{5, 0, 60.1}, false}, {{5, 60, 60}, true},
  };
  // The limit itself counts as inside, and the two angles are tested separately: 60° sideways and
  // 60° up together are still visible.
  for (const auto& c : kCases) {
    EXPECT_EQ(in_view(c.p), c.visible) << c.p.horizontal_deg << " " << c.p.vertical_deg;
  }
}

TEST(PracticeVision, LinesAreClippedToTheViewCone) {
  // The halfway line seen from 3 m behind it: the part within ±60° horizontally.
  Robot robot;
  robot.place(-3, 0, 0);
  // Each visible piece takes two points, its start and its end, so four are enough for the two
  // pieces a line can leave in this test.
  Vec3 pieces[4];
  // The count must be right before the points are read, since it tells how many of them were
  // filled in.
  ASSERT_EQ(clip_to_view(robot.camera(), {0, -7, 0}, {0, 7, 0}, pieces), 1);
  const Vec3 camera = robot.camera().t;
  // The cut falls at 3 · tan 60° = 5.196 m to each side, well inside the line's ends at 7 m. The
  // points are in the camera's frame, so x is the 3 m ahead and z is the camera's height below it.
  EXPECT_NEAR(pieces[0].y, -3 * std::tan(60 * kRadPerDeg), 1e-6);
  EXPECT_NEAR(pieces[1].y, 3 * std::tan(60 * kRadPerDeg), 1e-6);
  EXPECT_NEAR(pieces[0].x, 3, 1e-6);
  EXPECT_NEAR(pieces[0].z, -camera.z, 1e-6);

  // A line passing under a camera 1 m up leaves the cone at the bottom and comes back.
  const Pose high{Rot{}, {0, 0, 1}};
  ASSERT_EQ(clip_to_view(high, {0.5, -2, 0}, {0.5, 2, 0}, pieces), 2);
  // The sides of the cone cut the line at 0.5 · tan 60° = 0.866 m, before its ends at 2 m.
  const double edge = 0.5 * std::tan(60 * kRadPerDeg);
  // A point 1 m below the camera is 60° down at a ground distance of 1 / tan 60°, whose square is
  // 1/3. With x = 0.5 that leaves y² = 1/3 - 0.25, so the line is hidden for |y| below 0.289.
  const double gap = std::sqrt(1.0 / 3 - 0.25);
  EXPECT_NEAR(pieces[0].y, -edge, 1e-6);
  EXPECT_NEAR(pieces[1].y, -gap, 1e-6);
  EXPECT_NEAR(pieces[2].y, gap, 1e-6);
  EXPECT_NEAR(pieces[3].y, edge, 1e-6);

  // Behind the camera: nothing.
  EXPECT_EQ(clip_to_view(robot.camera(), {-5, -1, 0}, {-5, 1, 0}, pieces), 0);
}

// The report is a well-formed See predicate holding what the player's parser expects.
TEST(PracticeVision, SeeReportInTheServersFormat) {
  Robot viewer;
  viewer.place(0, 0, 0);
  Robot other;
  other.place(3, 0.5, kPi);
  // The viewer is in the list too, with its head exactly at the camera. Its own entry in the
  // report is expected to close right after the two lower arms, without head or feet.
  std::vector<SeenRobot> robots = {
      {"Korvale", 2, viewer.camera().t, viewer.lower_arm(kRight), viewer.lower_arm(kLeft),
       viewer.foot_centre(kRight), viewer.foot_centre(kLeft)},
      {"Other", 7, other.camera().t, other.lower_arm(kRight), other.lower_arm(kLeft),
       other.foot_centre(kRight), other.foot_centre(kLeft)},
  };
  // Noise is switched off so that the report can be compared as text, to two decimals.
  VisionNoise quiet(false, 1);
  std::string see;
  append_see(see, Field{}, viewer.camera(), {1, 0, kBallRadius}, robots, quiet, 0);

  EXPECT_NE(see.find("(F1R (pol 12.63 33.69 -2.45))"), std::string::npos) << see;
  EXPECT_NE(see.find("(G2R (pol 10.55 -5.44 1.41))"), std::string::npos);
  EXPECT_EQ(see.find("F1L"), std::string::npos);
  // The ball's centre is 1 m ahead and 0.498 m below the camera: the distance is 1.117 and the
  // angle -atan(0.498) = -26.47°.
  EXPECT_NE(see.find("(B (pol 1.12 0.00 -26.47))"), std::string::npos);
  // The robot's own lower arms, about 0.18 m away, 35° to each side and 22° down.
  EXPECT_NE(see.find("(P (team Korvale) (id 2) (rlowerarm (pol 0.19 -34.99 -22.56)) "
                     "(llowerarm (pol 0.19 34.99 -22.56)))"),
            std::string::npos);
  EXPECT_NE(see.find("(P (team Other) (id 7) (head (pol "), std::string::npos);
  EXPECT_NE(see.find("(lfoot (pol "), std::string::npos);

  sexp::PredicateList list;
  ASSERT_TRUE(sexp::Parser().Parse(see, list));
  ASSERT_EQ(list.size(), 1u);
  const sexp::Predicate& p = *list.begin();
  EXPECT_EQ(p.name, "See");
  int lines = 0;
  for (sexp::Predicate::Iterator it = p.begin(); it != it.end(); ++it) {
    // Going down into an entry moves the iterator, so a copy does it and the outer one stays at
    // the top level for the next round.
    sexp::Predicate::Iterator inner = it;
    ASSERT_TRUE(sexp::DescentList(inner));
    // Adds one for an entry whose first word is L. The number of lines is left open, and just
    // having none would fail.
    lines += inner.atom() == "L";
  }
  EXPECT_GT(lines, 0);
}

TEST(PracticeVision, LandmarksStandWhereTheFieldPutsThem) {
  // Both fields have the same proportions, 10 / 15 = 7 / 10.5, so F1R keeps its 33.69° and it is
  // the distance that tells them apart: 18.04 instead of 12.63.
  const Field wide({30, 20, 2.1f});
  Robot viewer;
  viewer.place(0, 0, 0);
  std::string see;
  VisionNoise quiet(false, 1);
  append_see(see, wide, viewer.camera(), {1, 0, kBallRadius}, {}, quiet);
  // F1R at (15, 10, 0) and G1R at (15, 1.05, 0.8) from a camera 0.54 up at the centre.
  EXPECT_NE(see.find("(F1R (pol 18.04 33.69 -1.72))"), std::string::npos) << see;
  EXPECT_NE(see.find("(G1R (pol 15.04 4.00 0.99))"), std::string::npos) << see;
}

TEST(PracticeVision, NoiseIsSeededAndSmall) {
  Robot viewer;
  viewer.place(-2, 1, 0.3);
  auto report = [&](bool enabled, unsigned seed) {
    // Every call makes its own noise source, so equal seeds start the same sequence and must give
    // the same text.
    VisionNoise noise(enabled, seed);
    std::string see;
    append_see(see, Field{}, viewer.camera(), {0, 0, kBallRadius}, {}, noise);
    return see;
  };
  EXPECT_EQ(report(true, 7), report(true, 7));
  EXPECT_NE(report(true, 7), report(true, 8));
  EXPECT_NE(report(true, 7), report(false, 7));

  VisionNoise noise(true, 3);
  const Polar exact{10, 20, -5};
  double worst_distance = 0, worst_angle = 0;
  // One source is used throughout, so these are 1000 successive draws. The seed is fixed, which
  // makes the result repeatable.
  for (int i = 0; i < 1000; ++i) {
    const Polar p = noise.apply(exact);
    worst_distance = std::max(worst_distance, std::fabs(p.distance - 10));
    worst_angle = std::max(worst_angle, std::fabs(p.horizontal_deg - 20));
  }
  // Rules out noise that leaves the distance untouched, which the upper limits alone would accept.
  EXPECT_GT(worst_distance, 0);
  // The limit is 0.05 m at a distance of 10 m; for the angle below it is 0.75°.
  EXPECT_LT(worst_distance, 10 * 0.001 * 5);  // five standard deviations
  EXPECT_LT(worst_angle, 0.15 * 5);
}

}  // namespace
}  // namespace practice
