/*
 * Checks the sampled motion profile that speeds up, cruises and slows down to rest, together with
 * the two helpers for its peak acceleration and for fitting a cubic. Fixed samples pin one profile
 * down, and other counts are then checked for general properties: exact end point, no overshoot,
 * symmetry and rounding of odd counts. Refused inputs must leave the output arrays as they were.
 */
#include "walk/profiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Profile, TwelveSamples) {
  double pos[12], vel[12];
  ASSERT_TRUE(profiles_5_parts(4, 4, 12, 0.02, 0, 0.1, pos, vel));
  // Sample i is taken at (i + 1) * 0.02 s, so the start itself is not stored. Each ramp covers
  // half the distance of a cruise of equal length, so the cruise speed is 0.1 / ((12 - 2 - 2) *
  // 0.02) = 0.625.
  const double p[12] = {0.000312, 0.00375, 0.012812, 0.025,   0.0375,   0.05,
                        0.0625,   0.075,   0.087187, 0.09625, 0.099688, 0.1};
  const double v[12] = {0.058594, 0.3125, 0.566406, 0.625,  0.625,    0.625,
                        0.625,    0.625,  0.566406, 0.3125, 0.058594, 0};
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(pos[i], p[i], 1e-6) << "sample " << i + 1;
    EXPECT_NEAR(vel[i], v[i], 1e-6) << "sample " << i + 1;
  }
}

TEST(Profile, PeakAccelerationOfABump) {
  // A bump with two halves of 0.04 s averages half its peak, so the peak is 0.625 / 0.04 = 15.625.
  // This is the ramp of the twelve-sample profile.
  EXPECT_NEAR(calculate_accmax(0, 0, 0.04, 0.625), 15.625, 1e-9);
  EXPECT_EQ(calculate_accmax(0, 0, 0, 0.625), 0);  // singular
}

TEST(Profile, CubicFit) {
  double A = 0, B = 0, C = 0, D = 0;
  // The arguments are time and position of the first point, the same for the second, then the two
  // speeds.
  ASSERT_TRUE(poly_degre3(1, 2, 3, 4, 0.5, -1, A, B, C, D));
  auto x = [&](double t) { return A * t * t * t + B * t * t + C * t + D; };
  auto v = [&](double t) { return 3 * A * t * t + 2 * B * t + C; };
  EXPECT_NEAR(x(1), 2, 1e-12);
  EXPECT_NEAR(x(3), 4, 1e-12);
  EXPECT_NEAR(v(1), 0.5, 1e-12);
  EXPECT_NEAR(v(3), -1, 1e-12);

  double a = 7, b = 7, c = 7, d = 7;
  // Both points are at time 2, so no cubic can be fitted and the preset 7s must survive.
  EXPECT_FALSE(poly_degre3(2, 0, 2, 1, 0, 0, a, b, c, d));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(d, 7);
}

std::vector<double> Positions(int n1, int n2, int n, double x0, double dx) {
  std::vector<double> pos(n), vel(n);
  // EXPECT is needed because gtest's ASSERT macros only work in functions returning void.
  EXPECT_TRUE(profiles_5_parts(n1, n2, n, 0.02, x0, dx, pos.data(), vel.data()));
  return pos;
}

TEST(Profile, OddPartsRoundDownToEven) {
  EXPECT_EQ(Positions(3, 3, 6, 0, 0.01), Positions(2, 2, 6, 0, 0.01));
  // A count of 1 is treated as 2, not rounded down to 0, which would be refused.
  EXPECT_EQ(Positions(1, 4, 8, 0, 0.01), Positions(2, 4, 8, 0, 0.01));
  EXPECT_EQ(Positions(5, 2, 9, 0, 0.01), Positions(4, 2, 9, 0, 0.01));
}

// Ends exactly at x0 + dx at rest, never overshoots, and mirrors for a negative dx.
TEST(Profile, EndsAtRestForAnyValidCounts) {
  // In {2, 2, 4} the ramps fill the whole profile with no cruise; {3, 2, 5} fits once 3 becomes 2.
  const int cases[][3] = {{2, 2, 4}, {2, 2, 6}, {4, 4, 12}, {2, 4, 9}, {6, 2, 10}, {3, 2, 5}};
  for (const auto& c : cases) {
    const int n = c[2];
    std::vector<double> pos(n), vel(n), mpos(n), mvel(n);
    ASSERT_TRUE(profiles_5_parts(c[0], c[1], n, 0.02, 0.3, 0.05, pos.data(), vel.data()));
    ASSERT_TRUE(profiles_5_parts(c[0], c[1], n, 0.02, 0.3, -0.05, mpos.data(), mvel.data()));
    SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << n);
    EXPECT_NEAR(pos[n - 1], 0.35, 1e-12);
    EXPECT_NEAR(vel[n - 1], 0, 1e-9);
    for (int i = 0; i < n; ++i) {
      EXPECT_LE(pos[i], 0.35 + 1e-12);
      if (i > 0) {
        EXPECT_GE(pos[i], pos[i - 1]);
      }
      // The mirror is taken about the start, 0.3, not about zero.
      EXPECT_NEAR(mpos[i] - 0.3, -(pos[i] - 0.3), 1e-12);
      EXPECT_NEAR(mvel[i], -vel[i], 1e-12);
    }
  }
}

TEST(Profile, ImpossibleCountsLeaveTheArraysUntouched) {
  const int cases[][3] = {
      {0, 2, 6},  // no acceleration part: the fit is singular
      {2, 0, 6},
      {2, 2, 3},  // the two bumps do not fit
      {2, 2, 2},
  };
  for (const auto& c : cases) {
    double pos[6] = {7, 7, 7, 7, 7, 7}, vel[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(profiles_5_parts(c[0], c[1], c[2], 0.02, 0, 0.1, pos, vel))
        << c[0] << ", " << c[1] << ", " << c[2];
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(pos[i], 7);
      EXPECT_EQ(vel[i], 7);
    }
  }
}

}  // namespace
