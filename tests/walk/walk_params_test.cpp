// A walk built with other constants walks as its own model says it should.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "walk/walk.h"

namespace {

struct TunedWalkCase {
  walk_params params;
  int steps;      // of a 0.54 m walk, the closing step not counted
  double stride;  // the COM's advance over one step in mid-walk
  double lift;    // the first swing foot's highest point above the sole's rest height
  double height;  // torso reference above the soles at rest
};

walk_params With(double walk_params::*field, double value) {
  walk_params params;
  params.*field = value;
  return params;
}

TEST(TunedWalk, LongerStepsHigherLiftsAndALowerTorsoWalkAsPlanned) {
  const TunedWalkCase cases[] = {
      {walk_params(), 6, 0.09, 0.025, 0.311486},
      {With(&walk_params::step_x_max, 0.135), 4, 0.135, 0.025, 0.311486},
      {With(&walk_params::step_x_max, 0.05), 11, 0.54 / 11, 0.025, 0.311486},
      {With(&walk_params::step_height, 0.04), 6, 0.09, 0.04, 0.311486},
      {With(&walk_params::torso_height, 0.29), 6, 0.09, 0.025, 0.29},
  };
  for (const TunedWalkCase& c : cases) {
    testing::internal::CaptureStdout();
    walk w(c.params);
    testing::internal::GetCapturedStdout();
    SCOPED_TRACE(c.steps);
    ASSERT_TRUE(w.init_walk_translate(0.54, 0, 0.24));
    EXPECT_EQ(w.n_steps, c.steps);
    EXPECT_NEAR(w.step_x, c.stride, 1e-12);

    std::vector<double> com_x, left_z;
    while (w.update_walk()) {
      com_x.push_back(w.com_x);
      left_z.push_back(w.getFootLeft()[2]);
    }
    ASSERT_GT(com_x.size(), 36u);
    // The COM passes midway over each landing point: one stride per step of 12 samples.
    EXPECT_NEAR(com_x[36] - com_x[24], c.stride, 1e-9);
    EXPECT_NEAR(w.com_x, 0.54 + w.x_pApZMP_Init, 1e-9);
    EXPECT_NEAR(left_z[18] + c.height, c.lift, 1e-9);
    EXPECT_NEAR(w.getFootLeft()[2], -c.height, 1e-9);
  }
}

}  // namespace
