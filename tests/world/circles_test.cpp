/*
 * Checks the intersection of two circles against a table and its helper functions on single
 * numbers. TwoCircles returns 0 for no common point, 1 for a touch, 2 for two points and 3 for
 * identical circles. With two points it gives the one to the left of the way from the first centre
 * to the second, so the order of the circles matters. TwoCircles00 works from the radii and the
 * centre distance alone and gives the distance along that way and half the chord.
 */
#include "world/circles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TwoCirclesCase {
  const char* what;
  float x1, y1, r1, x2, y2, r2;
  int code;
  float x, y;
};

// For the same circle the point is the centre plus the radius along x: 2 + 4 = 6.
const TwoCirclesCase kCases[] = {
    {"two points: the left one", 0, 0, 5, 8, 0, 5, 2, 4, 3},
    {"left of an upward way is -x", 0, 0, 5, 0, 8, 5, 2, -3, 4},
    {"left of a downward way is +x", 0, 8, 5, 0, 0, 5, 2, 3, 4},
    {"centres off the origin", 1, 1, 5, 9, 1, 5, 2, 5, 4},
    {"unequal radii", 0, 0, 3, 5, 0, 4, 2, 1.8f, 2.4f},
    {"too far apart", 0, 0, 1, 3, 0, 1, 0, 0, 0},
    {"touching from outside", 0, 0, 1, 2, 0, 1, 1, 1, 0},
    {"touching from outside, shifted", 2, -1, 1, 2, 2, 2, 1, 2, 0},
    {"touching from inside", 0, 0, 3, 1, 0, 2, 1, 3, 0},
    {"touching from inside, small circle first", 1, 0, 2, 0, 0, 3, 1, 3, 0},
    {"one inside the other", 0, 0, 5, 1, 0, 1, 0, 0, 0},
    {"the same circle", 2, 3, 4, 2, 3, 4, 3, 6, 3},
    {"two zero circles on one centre meet there", 2, 3, 0, 2, 3, 0, 1, 2, 3},
};

TEST(TwoCircles, CodesAndPoints) {
  for (const TwoCirclesCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // No case yields -99, so it shows whether the outputs were written.
    float x = -99, y = -99;
    const int code = TwoCircles(c.x1, c.y1, c.r1, c.x2, c.y2, c.r2, x, y);
    EXPECT_EQ(code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(x, -99);  // untouched
      EXPECT_EQ(y, -99);
    } else {
      EXPECT_NEAR(x, c.x, 1e-5);
      EXPECT_NEAR(y, c.y, 1e-5);
    }
  }
}

// Circles that only just meet: rounding puts r1^2 - along^2 below zero. They touch, at the
// point along the line of centres, instead of giving NaN.
TEST(TwoCircles, BarelyMeetingCirclesTouchInsteadOfNaN) {
  const float r1 = 5.47156477f, r2 = 7.19498062f, d = 12.6665459f;
  float along, h;
  TwoCircles00(r1, d, r2, along, h);
  ASSERT_LT(r1 * r1 - along * along, 0) << "the case no longer provokes the rounding";
  EXPECT_EQ(h, 0);

  float x = 0, y = 0;
  // The code is 2 even so; with h = 0 both points fall together.
  EXPECT_EQ(TwoCircles(0, 0, r1, d, 0, r2, x, y), 2);
  EXPECT_FALSE(std::isnan(x) || std::isnan(y));
  EXPECT_NEAR(x, r1, 1e-5);
  EXPECT_EQ(y, 0);
}

TEST(TwoCircles, ChordFromCentreDistance) {
  float along, h;
  // Here along is 4 by symmetry and h = sqrt(25 - 16) = 3.
  TwoCircles00(5, 8, 5, along, h);
  EXPECT_FLOAT_EQ(along, 4);
  EXPECT_FLOAT_EQ(h, 3);
  TwoCircles00(3, 5, 4, along, h);
  EXPECT_FLOAT_EQ(along, 1.8f);
  EXPECT_FLOAT_EQ(h, 2.4f);
}

TEST(TwoCircles, SquaredLengthIsExactInDouble) {
  // 4097^2 needs 25 bits: a float product would round it.
  EXPECT_EQ(Length2(4097, 0), 16785409.0);
  EXPECT_EQ(Length2(3, -4), 25.0);
  float dx, dy;
  SubVec(10.5f, 1, -3, 0.5f, dx, dy);
  EXPECT_EQ(dx, 13.5f);
  EXPECT_EQ(dy, 0.5f);
}

}  // namespace
