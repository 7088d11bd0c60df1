// Properties every walk keeps, over a grid of the requests the behaviours make.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/angles.h"
#include "walk/leg_kinematics.h"
#include "walk/walk.h"

namespace {

using test_angles::kPi;

// Both tests share one walk object that is not rebuilt between requests. Each init call therefore
// starts from the state the previous walk ended in, and the order of requests matters when a
// failure is reproduced.
class WalkGrid : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::internal::CaptureStdout();
    w = new walk();
    testing::internal::GetCapturedStdout();
  }
  static void TearDownTestSuite() {
    delete w;
    w = nullptr;
  }

  // Walks the current request to its end and checks every sample; returns the failures seen.
  static void CheckWholeWalk(const std::string& request) {
    SCOPED_TRACE(request);
    // Foot heights are measured from the torso reference, so the floor is negative and a lifted
    // foot may rise to step_height above it.
    const double floor = -w->torso_center_height;
    const double top = floor + w->step_height;
    bool more = true;
    long samples = 0;
    while (more) {
      // The call that returns false still leaves a last sample, so the checks below run on it
      // before the loop ends.
      more = w->update_walk();
      ++samples;
      const Vector_<double> l = w->getFootLeft(), r = w->getFootRight();
      const double yl = w->getYawAngleFootLeft(), yr = w->getYawAngleFootRight();
      for (double v : {l[0], l[1], l[2], r[0], r[1], r[2], yl, yr, w->com_x, w->com_y})
        ASSERT_TRUE(std::isfinite(v)) << "sample " << samples;
      for (double z : {l[2], r[2]}) {
        ASSERT_GE(z, floor - 1e-12) << "sample " << samples;
        ASSERT_LE(z, top + 1e-12) << "sample " << samples;
      }
      // The comparison is exact: a supporting foot must stay at the floor value itself, without
      // rounding drift. Both feet may be down at once.
      ASSERT_TRUE(l[2] == floor || r[2] == floor) << "one foot on the floor, sample " << samples;

      const Vector_<double> up(0, 0, 1);
      double tl[6], tr[6];
      // Only the return code matters here: 1 means the leg can reach this foot pose. The foot
      // turns about the vertical axis alone, so its sole stays level.
      ASSERT_EQ(nao_inverse_geometric_model_left_leg(
                    l, get_rotation_matrix_from_rotation_vector(yl, up), tl),
                1)
          << "sample " << samples;
      ASSERT_EQ(nao_inverse_geometric_model_right_leg(
                    r, get_rotation_matrix_from_rotation_vector(yr, up), tr),
                1)
          << "sample " << samples;
    }
    // Feet side by side at the end, in the walk's final heading.
    const Vector_<double> l = w->getFootLeft(), r = w->getFootRight();
    ASSERT_NEAR(l[0], r[0], 1e-9);
    ASSERT_NEAR(l[1] - r[1], w->dist_between_feet_p_points, 1e-9);
    ASSERT_NEAR(w->getYawAngleFootLeft(), 0, 1e-12);
    ASSERT_NEAR(w->getYawAngleFootRight(), 0, 1e-12);
    // A finished walk must stay finished when it is asked for another sample.
    ASSERT_FALSE(w->update_walk());
  }

  // Static because gtest creates a new fixture object for each test, while the walk has to outlive
  // them.
  static walk* w;
};
walk* WalkGrid::w = nullptr;

const double kStepTimes[] = {0.24, 0.18, 0.17};

TEST_F(WalkGrid, StraightWalks) {
  for (double t : kStepTimes)
    for (int i = -20; i <= 20; ++i)
      for (int j = -10; j <= 10; ++j) {
        // The grid spans 1 m either way in x and 0.5 m in y: 41 * 21 - 1 = 860 requests for each
        // step time.
        const double x = i * 0.05, y = j * 0.05;
        if (i == 0 && j == 0) continue;
        const std::string request =
            "translate " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(t);
        ASSERT_TRUE(w->init_walk_translate(x, y, t)) << request;
        CheckWholeWalk(request);
        // A failed ASSERT inside CheckWholeWalk returns only from that function, so without this
        // test the loops would carry on with a walk left half done.
        if (HasFatalFailure()) return;
      }
}

TEST_F(WalkGrid, Turns) {
  const double centres[] = {-0.01, -0.001, 0, 0.03, -0.2, 0.38};
  for (double t : kStepTimes)
    for (double cx : centres)
      for (int i = -24; i <= 24; ++i) {
        if (i == 0) continue;
        // Steps of 7.5 degrees, up to half a turn each way.
        const double angle = i * kPi / 24;
        const std::string request = "rotate " + std::to_string(angle) + " about " +
                                    std::to_string(cx) + ", " + std::to_string(t);
        ASSERT_TRUE(w->init_walk_rotate(angle, cx, t)) << request;
        CheckWholeWalk(request);
        if (HasFatalFailure()) return;
      }
}

}  // namespace
