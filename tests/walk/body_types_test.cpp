// Each robot type's legs: the kinematics and the walk follow the body they are given.
#include "walk/body_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "walk/leg_kinematics.h"
#include "walk/walk.h"

namespace {

std::unique_ptr<walk> QuietWalk(int type) {
  testing::internal::CaptureStdout();
  auto w = std::make_unique<walk>(walk_params(), BodyType(type));
  testing::internal::GetCapturedStdout();
  return w;
}

// Type 1 and 3 legs are longer, type 3's hips wider; 2 and 4 share the plain legs.
TEST(BodyTypes, StretchedLegsAndHipsAsTheServerBuildsThem) {
  const struct {
    int type;
    double stretched, hip_y;
  } kCases[] = {{0, 0.27, 0.055},
                {1, 0.30664, 0.055},
                {2, 0.27, 0.055},
                {3, 0.325736848, 0.072954143},
                {4, 0.27, 0.055}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    const leg_geometry& leg = BodyType(c.type).leg;
    EXPECT_NEAR(leg.stretched_length(), c.stretched, 1e-9);
    EXPECT_DOUBLE_EQ(leg.hip_offset_y, c.hip_y);
    // The straight leg puts the sole a stretched leg below the hip.
    const double zero[6] = {0, 0, 0, 0, 0, 0};
    Vector_<double> p(0, 0, 0);
    Matrix_<double> R;
    nao_direct_geometric_model_left_leg(zero, p, R, leg);
    EXPECT_NEAR(p[1], c.hip_y, 1e-12);
    EXPECT_NEAR(p[2], -(HipOffsetZ + c.stretched), 1e-12);
  }
  EXPECT_GT(BodyType(4).toe_length, 0);
  EXPECT_EQ(BodyType(0).toe_length, 0);
  EXPECT_LT(BodyType(2).ankle_roll_speed, BodyType(0).ankle_roll_speed);
}

TEST(BodyTypes, InverseAndDirectModelsAgreeForEveryBody) {
  for (int type = 0; type < kBodyTypeCount; ++type) {
    SCOPED_TRACE(type);
    const leg_geometry& leg = BodyType(type).leg;
    const double pose[6] = {-0.1, 0.05, -0.5, 1.0, -0.45, -0.03};
    for (const bool left : {true, false}) {
      Vector_<double> p(0, 0, 0);
      Matrix_<double> R;
      double back[6];
      if (left) {
        nao_direct_geometric_model_left_leg(pose, p, R, leg);
        ASSERT_EQ(nao_inverse_geometric_model_left_leg(p, R, back, leg), 1);
      } else {
        nao_direct_geometric_model_right_leg(pose, p, R, leg);
        ASSERT_EQ(nao_inverse_geometric_model_right_leg(p, R, back, leg), 1);
      }
      for (int j = 0; j < 6; ++j) EXPECT_NEAR(back[j], pose[j], 1e-9) << j;
    }
  }
}

// The plain walk's flexion and foot spacing carried over: longer legs stand and swing higher,
// wider hips keep the feet below them, and every sample of a walk is within reach.
TEST(BodyTypes, TheWalkStandsEachBodyOnItsOwnLegs) {
  const auto plain = QuietWalk(0);
  for (int type = 0; type < kBodyTypeCount; ++type) {
    SCOPED_TRACE(type);
    const auto w = QuietWalk(type);
    const leg_geometry& leg = BodyType(type).leg;
    EXPECT_NEAR(w->ratio_flexion, plain->ratio_flexion, 1e-12);
    EXPECT_NEAR(w->torso_center_height - plain->torso_center_height,
                plain->ratio_flexion * (leg.stretched_length() - 0.27), 1e-12);
    EXPECT_NEAR(w->dist_between_feet_p_points, 2 * leg.hip_offset_y, 1e-12);
    EXPECT_NEAR(w->getFootLeft()[1] - w->getFootRight()[1], 2 * leg.hip_offset_y, 1e-12);
    ASSERT_TRUE(w->init_walk_translate(0.5, 0.1, 0.24));
    const Vector_<double> up(0, 0, 1);
    for (bool more = true; more;) {
      more = w->update_walk();
      double theta[6];
      ASSERT_EQ(
          nao_inverse_geometric_model_left_leg(
              w->getFootLeft(),
              get_rotation_matrix_from_rotation_vector(w->getYawAngleFootLeft(), up), theta, leg),
          1);
      ASSERT_EQ(
          nao_inverse_geometric_model_right_leg(
              w->getFootRight(),
              get_rotation_matrix_from_rotation_vector(w->getYawAngleFootRight(), up), theta, leg),
          1);
    }
  }
}

// Bodies with other legs keep their walk start pose apart: a team of mixed types writes its
// files in one folder.
TEST(BodyTypes, StandFilesAreSharedOnlyByBodiesWithTheSameLegs) {
  EXPECT_STREQ(BodyType(0).stand_file, "dataWalk/stand3.dat");
  for (int a = 0; a < kBodyTypeCount; ++a) {
    for (int b = 0; b < kBodyTypeCount; ++b) {
      const leg_geometry &la = BodyType(a).leg, &lb = BodyType(b).leg;
      const bool same_legs =
          la.thigh == lb.thigh && la.tibia == lb.tibia && la.hip_offset_y == lb.hip_offset_y;
      EXPECT_EQ(std::string(BodyType(a).stand_file) == BodyType(b).stand_file, same_legs)
          << a << " " << b;
    }
  }
}

}  // namespace
