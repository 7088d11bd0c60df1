// The walk generator on the worked requests: construction, planning and whole walks.
#include "walk/walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "walk/leg_kinematics.h"

namespace {

struct Sample {
  // What update_walk returned for this sample; false marks the last one.
  bool more;
  double com_x, com_y, com_vx, com_vy;
  double left[3], right[3];
  double yaw_left, yaw_right;
};

// Runs the walk to its end, one sample per update.
std::vector<Sample> RunToEnd(walk& w) {
  std::vector<Sample> samples;
  bool more = true;
  // The limit on the count keeps a walk that never finishes from hanging the test.
  while (more && samples.size() < 100000) {
    more = w.update_walk();
    const Vector_<double> l = w.getFootLeft(), r = w.getFootRight();
    // The sample is stored even when update_walk returns false, so back() holds the state at rest
    // and size() equals the number of updates.
    samples.push_back({more,
                       w.com_x,
                       w.com_y,
                       w.com_vx,
                       w.com_vy,
                       {l[0], l[1], l[2]},
                       {r[0], r[1], r[2]},
                       w.getYawAngleFootLeft(),
                       w.getYawAngleFootRight()});
  }
  return samples;
}

// Both soles side by side on the floor, as after construction and after every walk.
void ExpectFeetAtRest(const walk& w) {
  // Foot positions are relative to the torso, so the same numbers hold wherever a walk ended: x is
  // -x_pApZMP_Init, y is half the 0.11 m foot spacing to either side, and z is
  // -torso_center_height.
  const Vector_<double> l = w.getFootLeft(), r = w.getFootRight();
  EXPECT_NEAR(l[0], -0.0108, 1e-9);
  EXPECT_NEAR(l[1], 0.055, 1e-9);
  EXPECT_NEAR(l[2], -0.311486, 1e-9);
  EXPECT_NEAR(r[0], -0.0108, 1e-9);
  EXPECT_NEAR(r[1], -0.055, 1e-9);
  EXPECT_NEAR(r[2], -0.311486, 1e-9);
  EXPECT_NEAR(w.getYawAngleFootLeft(), 0, 1e-12);
  EXPECT_NEAR(w.getYawAngleFootRight(), 0, 1e-12);
}

class Walk : public testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest builds a new fixture for each test, so no test inherits a half-finished walk. The
    // constructor's output is kept because ConstructionValues checks it.
    testing::internal::CaptureStdout();
    w = std::make_unique<walk>();
    startup = testing::internal::GetCapturedStdout();
  }
  std::unique_ptr<walk> w;
  std::string startup;
};

TEST_F(Walk, ConstructionValues) {
  // 12 samples over a support time of 0.24 s make 0.02 s per sample.
  EXPECT_EQ(w->n_sup, 12);
  EXPECT_EQ(w->n_half, 6);
  EXPECT_NEAR(w->tsup, 0.24, 1e-12);
  EXPECT_NEAR(w->torso_center_height, 0.311486, 1e-12);
  // The flexion is the leg's share of the torso height over the stretched leg: (0.311486 - 0.115)
  // / 0.27, where 0.115 is the hip offset, 0.385 - 0.27.
  EXPECT_NEAR(w->ratio_flexion, 0.727726, 1e-6);
  EXPECT_NEAR(w->x_pApZMP_Init, 0.0108, 1e-12);
  EXPECT_TRUE(w->walk_finished);
  ExpectFeetAtRest(*w);

  EXPECT_NE(startup.find("ML=(-0.001538,0.056145,-0.362405)\n"), std::string::npos) << startup;
  EXPECT_NE(startup.find("MR=(-0.001535,-0.053851,-0.362405)\n"), std::string::npos);
  EXPECT_NE(startup.find("old torso_center_height (0.8 of length_stretched_leg) = 0.331000,\n"),
            std::string::npos);
  EXPECT_NE(startup.find("length_stretched_leg+HipOffsetZ = 0.385000\n"), std::string::npos);
  EXPECT_NE(startup.find(">>>!!!>>> tsup recalculated = 0.240000\n"), std::string::npos);
  EXPECT_NE(startup.find("writing into stand3 file...\n"), std::string::npos);
}

TEST_F(Walk, WritesTheStandFile) {
  std::ifstream file("dataWalk/stand3.dat");
  ASSERT_TRUE(file) << "run the tests in a directory that has dataWalk/";
  std::string header, values, rest;
  std::getline(file, header);
  std::getline(file, values);
  // The file must hold exactly two lines, so a third read has to fail.
  EXPECT_FALSE(std::getline(file, rest));
  EXPECT_EQ(header,
            " hj1 hj2 laj1 laj2 laj3 laj4 llj1 llj2 llj3 llj4 llj5 llj6 rlj1 rlj2 rlj3 rlj4 rlj5 "
            "rlj6 raj1 raj2 raj3 raj4 ");
  // There is one value per name in the header, 22 in all. The three pitch angles of each leg add
  // up to zero (-38.32 + 96.76 - 58.44), which keeps the sole level.
  EXPECT_EQ(values,
            " 0.09 12.21 103.97 11.51 -84.55 -30.85 0.00 0.00 -38.32 96.76 -58.44 0.00 0.00 0.00 "
            "-38.32 96.76 -58.44 0.00 103.97 -11.51 84.55 30.85 ");
}

TEST(WalkStandFile, UnwritableDirectoryIsReportedAndConstructionGoesOn) {
  const std::string here = std::filesystem::current_path();
  const auto empty = std::filesystem::temp_directory_path() / "walk_test_no_datawalk";
  std::filesystem::create_directories(empty);
  std::filesystem::current_path(empty);
  testing::internal::CaptureStdout();
  walk w;
  const std::string out = testing::internal::GetCapturedStdout();
  // The working folder belongs to the whole process, so it is put back before the checks; later
  // tests find dataWalk/ relative to it.
  std::filesystem::current_path(here);
  EXPECT_NE(out.find("error, cannot open file...\n"), std::string::npos);
  // The constructor reports the missing folder but must not create it.
  EXPECT_FALSE(std::filesystem::exists(empty / "dataWalk"));
  ExpectFeetAtRest(w);
  std::filesystem::remove_all(empty);
}

TEST_F(Walk, BothFeetInEitherOrder) {
  // The foot with the larger y, a, is the left one. Passing the points in the other order must
  // give exactly the same feet.
  const walk::Point a{0.02, 0.05}, b{-0.01, -0.06};
  w->deal_with_joint_commands_both_feet_on_the_ground(a, b, true);
  const Vector_<double> l1 = w->getFootLeft(), r1 = w->getFootRight();
  w->deal_with_joint_commands_both_feet_on_the_ground(b, a, true);
  const Vector_<double> l2 = w->getFootLeft(), r2 = w->getFootRight();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l1[i], l2[i]);
    EXPECT_EQ(r1[i], r2[i]);
  }
  EXPECT_NEAR(l1[1], 0.05, 1e-12);  // the torso is over the COM at (0.0108, 0)
  // The foot's x minus the torso's: -0.01 - 0.0108 = -0.0208.
  EXPECT_NEAR(r1[0], -0.0208, 1e-12);
}

TEST_F(Walk, ForwardWalkOfThirtyCentimetres) {
  ASSERT_TRUE(w->init_walk_translate(0.3, 0, 0.24));
  // Steps are at most 0.09 m long by default, so 0.3 m needs four of 0.075 m. The fifth is the
  // closing step, which brings the feet side by side.
  EXPECT_EQ(w->n_steps, 4);
  EXPECT_EQ(w->n_steps_total, 5);
  EXPECT_NEAR(w->step_x, 0.075, 1e-12);
  EXPECT_EQ(w->side_sign, -1);
  // One stride beyond the starting point: 0.0108 + 0.075.
  EXPECT_NEAR(w->p3.x, 0.0858, 1e-12);
  EXPECT_NEAR(w->p3.y, 0.055, 1e-12);
  EXPECT_NEAR(w->t_start, 0.12, 1e-9);
  EXPECT_EQ(w->n_start, 7);
  EXPECT_NEAR(w->com_init_y, 0.010808, 1e-6);
  EXPECT_NEAR(w->gain_pos, -0.473964, 1e-6);
  EXPECT_NEAR(w->gain_vel, -0.045504, 1e-6);

  const std::vector<Sample> s = RunToEnd(*w);
  // 6 samples of sideways shift (n_half) and 7 of start phase (n_start) come first, then 5 steps
  // of 12, then 7 (n_end) and 6 more to come to rest: 13 + 60 + 13 = 86.
  ASSERT_EQ(s.size(), 86u);
  EXPECT_EQ(w->n_end, 7);
  EXPECT_NEAR(s[5].com_y, 0.0108, 1e-4);  // shifted over the first support foot
  EXPECT_NEAR(s[12].com_y, 0, 1e-9);      // sample 13 crosses the centre line
  EXPECT_NEAR(s[12].com_vy, -0.187, 1e-3);
  // The COM speeds up and slows down within a step, so its peak lies above the mean of 0.075 /
  // 0.24 = 0.3125 m/s.
  double peak_vx = 0;
  for (const Sample& x : s) peak_vx = std::max(peak_vx, x.com_vx);
  EXPECT_NEAR(peak_vx, 0.36, 1e-3);
  // 0.075 per step: the COM passes midway over each landing point.
  EXPECT_NEAR(s[24].com_x - s[36].com_x, -0.075, 1e-9);
  // The swing foot of the first step (the left) peaks at its sixth sample ...
  EXPECT_NEAR(s[18].left[2], 0.025 - 0.311486, 1e-9);
  // ... and every step ends with both feet down.
  for (int step = 1; step <= 5; ++step) {
    // The first step starts after 13 samples, so step 1 ends at index 24 and step 5 at index 72.
    const Sample& last = s[13 + 12 * step - 1];
    EXPECT_EQ(last.left[2], -w->torso_center_height) << "step " << step;
    EXPECT_EQ(last.right[2], -w->torso_center_height) << "step " << step;
  }

  for (size_t i = 0; i + 1 < s.size(); ++i) EXPECT_TRUE(s[i].more) << i;
  EXPECT_FALSE(s.back().more);
  // The distance asked for plus the COM's starting offset: 0.3 + 0.0108.
  EXPECT_NEAR(s.back().com_x, 0.3108, 1e-9);
  EXPECT_NEAR(s.back().com_y, 0, 1e-9);
  ExpectFeetAtRest(*w);
}

// Straight walks other than the worked one: how they are cut into steps, and where they end.
struct StraightWalkCase {
  const char* what;
  double x, y, t;                  // the request
  int64_t n_sup, n_half, n_steps;  // the plan; a closing step follows the n_steps
  double step_x, step_y;
  double end_x, end_y;  // the COM at rest
};

// In the diagonal walk 0.18 s make 9 samples, whose half is rounded up to 5. The forward way is
// shared by all four steps (0.1 / 4 = 0.025), while step_y is half the sideways way, 0.05.
const StraightWalkCase kStraightWalks[] = {
    {"diagonal with short steps", 0.1, 0.1, 0.18, 9, 5, 4, 0.025, 0.05, 0.1108, 0.1},
    {"a tiny forward request: one step and the closing step", 0.0006, 0, 0.24, 12, 6, 1, 0.0006, 0,
     0.0114, 0},
};

TEST_F(Walk, StraightWalksEndWithTheFeetAtRest) {
  for (const StraightWalkCase& c : kStraightWalks) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(w->init_walk_translate(c.x, c.y, c.t));
    EXPECT_EQ(w->n_sup, c.n_sup);
    EXPECT_EQ(w->n_half, c.n_half);
    EXPECT_EQ(w->n_steps, c.n_steps);
    EXPECT_EQ(w->n_steps_total, c.n_steps + 1);
    EXPECT_NEAR(w->step_x, c.step_x, 1e-15);
    EXPECT_NEAR(w->step_y, c.step_y, 1e-15);
    // One walk object serves all the rows, so each walk must be finished before the next request
    // can take effect. The COM is counted afresh for each request: the second row ends at 0.0114,
    // not on top of the first.
    const std::vector<Sample> s = RunToEnd(*w);
    EXPECT_NEAR(s.back().com_x, c.end_x, 1e-9);
    EXPECT_NEAR(s.back().com_y, c.end_y, 1e-9);
    ExpectFeetAtRest(*w);
  }
}

TEST_F(Walk, RequestsWithinTheThresholdAreRefused) {
  // The size counts, not the sign, so -0.0004 is refused too. The threshold lies below 0.0006 m,
  // which the table above has walked.
  const double requests[][3] = {{0.0004, 0, 0.24}, {0, -0.0004, 0.18}, {0, 0, 0.24}};
  for (const auto& r : requests) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w->init_walk_translate(r[0], r[1], r[2]));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "nothing to do, standing still on the spot\n");
    EXPECT_TRUE(w->walk_finished);
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(w->init_walk_rotate(0.0004, -0.01, 0.18));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "nothing to do, standing still on the spot\n");
  EXPECT_FALSE(w->update_walk());
  ExpectFeetAtRest(*w);
}

TEST_F(Walk, RequestDuringAWalkDoesNotRestartIt) {
  ASSERT_TRUE(w->init_walk_translate(0.3, 0, 0.24));
  for (int i = 0; i < 20; ++i) w->update_walk();
  // The call returns true although the new request is ignored, so true means that a walk is under
  // way, not that this request was planned. The 0.1 m asked for here would have changed n_steps
  // from 4.
  EXPECT_TRUE(w->init_walk_translate(0.1, 0, 0.24));
  EXPECT_EQ(w->cycle_count, 20);
  EXPECT_EQ(w->n_steps, 4);
}

TEST_F(Walk, IdleUpdateChangesNothing) {
  // A value no walk would produce: if the idle update recomputed its outputs, it would be
  // overwritten.
  w->foot_left_x = 1.5;
  EXPECT_FALSE(w->update_walk());
  EXPECT_EQ(w->foot_left_x, 1.5);
  EXPECT_EQ(w->cycle_count, 0);
}

TEST_F(Walk, TurnOnTheSpot) {
  ASSERT_TRUE(w->init_walk_rotate(0.5, -0.01, 0.18));
  // The angle of a step is a step length divided by the distance to the turning centre, here 0.05
  // / 0.01 = 5 rad. That covers 0.5 rad in a single pair of steps.
  EXPECT_NEAR(w->step_angle_default, 5, 1e-12);
  EXPECT_EQ(w->n_steps, 2);
  EXPECT_NEAR(w->step_angle, 0.5, 1e-12);
  EXPECT_EQ(w->side_sign, -1);
  EXPECT_NEAR(w->p1.y, 0.055, 1e-12);  // the left foot supports first
  const std::vector<Sample> s = RunToEnd(*w);
  // The feet turn during the steps ...
  double most = 0;
  for (const Sample& x : s) most = std::max(most, std::fabs(x.yaw_left));
  // Seen from the torso, the left foot turns by no more than half the step angle, 0.5 / 2.
  EXPECT_NEAR(most, 0.25, 1e-9);
  // ... and end side by side, expressed in the new heading.
  ExpectFeetAtRest(*w);
}

TEST_F(Walk, TurnSidesFollowTheSignsOfAngleAndCentre) {
  // side_sign is the sign of angle times centre: positive here, negative in TurnOnTheSpot with its
  // centre at -0.01, and negative again below with the angle reversed.
  ASSERT_TRUE(w->init_walk_rotate(0.5, 0.2, 0.24));
  EXPECT_EQ(w->side_sign, 1);
  EXPECT_NEAR(w->p1.y, -0.055, 1e-12);  // the right foot supports first
  // Without finishing this turn, the next request would leave the running plan and its side_sign
  // as they are.
  RunToEnd(*w);
  ExpectFeetAtRest(*w);

  ASSERT_TRUE(w->init_walk_rotate(-0.5, 0.2, 0.24));
  EXPECT_EQ(w->side_sign, -1);
}

TEST_F(Walk, TurnCentreIsClampedAndSetsTheStepAngle) {
  ASSERT_TRUE(w->init_walk_rotate(1, 0.5, 0.2));
  // The centre asked for, 0.5, is cut to 0.38, and the step angle follows from the cut value. It
  // is about 0.105 rad, so 1 rad takes 9.5 of them, rounded up to 10 pairs of steps.
  EXPECT_EQ(w->rot_center_x, 0.38);
  EXPECT_NEAR(w->step_angle_default, 0.04 / 0.38, 1e-12);
  EXPECT_EQ(w->n_steps, 2 * 10);
  RunToEnd(*w);
  ExpectFeetAtRest(*w);

  ASSERT_TRUE(w->init_walk_rotate(0.3, -0.03, 0.24));
  EXPECT_NEAR(w->step_angle_default, 0.05 / 0.03, 1e-12);
}

// Requests whose walk would leave a function's domain are refused like a request that is too
// small: the walk stays idle, the outputs keep their values, and stderr says why.
struct RefusedCase {
  const char* what;
  double x, y, t;
  // Set for the row's walk. The artanh case needs sideways steps much wider than the usual 0.07 to
  // get as far as that check.
  double step_y_default;
  const char* reason;
};
const RefusedCase kRefused[] = {
    {"not a number", NAN, 0, 0.24, 0.07, "not a finite request"},
    {"infinite", 0, INFINITY, 0.24, 0.07, "not a finite request"},
    {"step time NaN", 0.3, 0, NAN, 0.07, "not a finite request"},
    {"step time zero", 0.3, 0, 0, 0.07, "step duration too short"},
    {"step time negative", 0.3, 0, -0.5, 0.07, "step duration too short"},
    {"no COM shift profile", 0.3, 0, 0.1, 0.07, "no COM shift profile"},
    {"start timing beyond artanh", 0, 0.8, 0.24, 0.4, "start phase timing out of range"},
    {"negative start phase", 0.3, 0.1, 0.12, 0.07, "start phase of negative duration"},
    {"farther than any field", 1000, 0, 0.24, 0.07, "walk too long"},
    {"sideways beyond any step count", 0, -1e30, 0.24, 0.07, "walk too long"},
};

TEST_F(Walk, UnwalkableRequestsAreRefused) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.what);
    // Set anew for each row, so the 0.4 of one row does not reach the next.
    w->step_y_default = c.step_y_default;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w->init_walk_translate(c.x, c.y, c.t));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    // The first line break must be the last character. An empty text would pass this as well,
    // since npos equals size() - 1 then, so it is the search for the reason that demands a
    // message.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_TRUE(w->walk_finished);
    EXPECT_FALSE(w->update_walk());
    ExpectFeetAtRest(*w);
  }
  // A refused request leaves the generator ready for the next one.
  w->step_y_default = 0.07;
  EXPECT_TRUE(w->init_walk_translate(0.2, 0, 0.24));
}

// A head angle of -2e38 degrees from the server once asked for a turn of some 1e36 rad, whose
// step count overflowed.
TEST_F(Walk, TurnsOfTooManyStepsAreRefused) {
  // With the centre at -0.01 a pair of steps turns up to 5 rad, so even 1e4 rad would take 4000
  // steps. The other two would need more steps than a 64-bit integer can count.
  for (const double angle : {1e4, -3.5e36, 1e300}) {
    SCOPED_TRACE(angle);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w->init_walk_rotate(angle, -0.01, 0.18));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("turn too long"), std::string::npos) << err;
    EXPECT_TRUE(w->walk_finished);
    EXPECT_FALSE(w->update_walk());
  }
  EXPECT_TRUE(w->init_walk_rotate(3.14, -0.01, 0.18));  // half a turn is walked
}

}  // namespace
