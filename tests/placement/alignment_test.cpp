/*
 * Pins down the geometry behind aligning for a shot: the intersection of two segments, the sign of
 * a triangle's area, whether the heading ray passes through the goal mouth, and the ball's bearing
 * from the body. The segment tests call free functions on tables of points. The others go through
 * an agent whose pose, field or sensed angles are set directly before each call. Rows within a
 * test share one agent, so state carries over from row to row unless it is set again.
 */
#include "motion/alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "agent/nao_behavior.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct SegSegCase {
  const char* what;
  Point_t a, b, c, d;
  char code;
  // Kept apart from the code because '0' comes both ways: with p set when the lines cross outside
  // a segment, and with p untouched for parallel or collinear segments that lie apart.
  bool p_written;
  Point_t p;
};

// In collinear overlaps p is an end point, tried in the order c, d, a. With a b from 0 to 2, c at
// 3 is outside, so d at 1 is reported; with c and d at 0 and 3 around a b from 1 to 2, it is a.
const SegSegCase kSegSegCases[] = {
    {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, '1', true, {1, 1}},
    {"c d ends on a b", {0, 0}, {2, 0}, {1, 0}, {1, 2}, 'v', true, {1, 0}},
    {"a b ends on c d", {0, 0}, {1, 0}, {1, -1}, {1, 1}, 'v', true, {1, 0}},
    {"a b starts on c d", {1, 0}, {3, 0}, {1, -1}, {1, 1}, 'v', true, {1, 0}},
    {"lines cross beyond a b: p still on its line",
     {0, 0},
     {1, 0},
     {2, -1},
     {2, 1},
     '0',
     true,
     {2, 0}},
    {"lines cross beyond c d", {0, 0}, {4, 0}, {2, 1}, {2, 3}, '0', true, {2, 0}},
    {"parallel apart", {0, 0}, {2, 0}, {0, 1}, {2, 1}, '0', false, {}},
    {"collinear overlap: c first", {0, 0}, {2, 0}, {1, 0}, {3, 0}, 'e', true, {1, 0}},
    {"collinear overlap: then d", {0, 0}, {2, 0}, {3, 0}, {1, 0}, 'e', true, {1, 0}},
    {"collinear, c d around a b: a", {1, 0}, {2, 0}, {0, 0}, {3, 0}, 'e', true, {1, 0}},
    {"collinear vertical overlap", {0, 0}, {0, 2}, {0, 1}, {0, 3}, 'e', true, {0, 1}},
    {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, '0', false, {}},
    // Twice the area within +-0.5 counts as collinear: 0.4 m apart is "on the line".
    {"parallel within the collinear band", {0, 0}, {1, 0}, {0, 0.4}, {1, 0.4}, 'e', true, {0, 0.4}},
};

TEST(SegSegInt, CodesAndCrossings) {
  for (const SegSegCase& c : kSegSegCases) {
    SCOPED_TRACE(c.what);
    // No row expects -99, so finding it afterwards proves that the call left p alone.
    Point_t p{-99, -99};
    EXPECT_EQ(SegSegInt(c.a, c.b, c.c, c.d, p), c.code);
    if (c.p_written) {
      EXPECT_DOUBLE_EQ(p.x, c.p.x);
      EXPECT_DOUBLE_EQ(p.y, c.p.y);
    } else {
      EXPECT_EQ(p.x, -99);
      EXPECT_EQ(p.y, -99);
    }
  }
}

TEST(SegSegInt, AreaSignHasAnAbsoluteBand) {
  // With o and x one metre apart, twice the area equals the third point's height: 0.9 for low,
  // which is outside the band, though the area itself, 0.45, would be within it. Swapping the last
  // two points turns the sign round.
  const Point_t o{0, 0}, x{1, 0}, up{0, 2}, low{0, 0.9};
  EXPECT_EQ(AreaSign(o, x, up), 1);
  EXPECT_EQ(AreaSign(o, up, x), -1);
  EXPECT_EQ(AreaSign(o, x, low), 1);
  EXPECT_EQ(AreaSign(o, x, Point_t{5, 0.1}), 0);
  // Only the distance from the line counts: the point lies well before o, yet 0.45 is within the
  // band.
  EXPECT_TRUE(Collinear(o, x, Point_t{-3, 0.45}));
}

// GoogleTest builds a new fixture for each test, so a field set in one test does not reach the
// next.
class AlignmentTest : public ::testing::Test {
 protected:
  // The player of team side `side` (0 left) believes itself at (x, y), its body turned to
  // `heading`.
  void Stand(int side, float x, float y, float heading) {
    agent->side_number = side;
    agent->self_x = x;
    agent->self_y = y;
    agent->body_orientation = heading;
  }

  std::unique_ptr<NaoBehavior> agent = std::make_unique<NaoBehavior>();
};

// The mouth's width depends on the distance along x to the goal line at 10.5, so x = 1.5 is
// exactly 9 away. The ray's crossing point decides: from the origin, heading atan2(2, 10.5) meets
// the line at y = 2, and the step is positive although the player stands at y = 0.
TEST_F(AlignmentTest, HeadingRayThroughTheGoalMouth) {
  constexpr float kUnset = 9;
  const struct {
    const char* what;
    int side;
    float x, y, heading;
    bool aligned;
    float step;
  } kCases[] = {
      {"near, inside the narrow mouth", 0, 8, 0.5f, 0, true, 0.15f},
      {"near, outside it", 0, 8, 1.2f, 0, false, kUnset},
      {"near, below the middle: step right", 0, 8, -0.5f, 0, true, -0.15f},
      {"far: the wide mouth", 0, 0, 2, 0, true, 0.15f},
      {"farther than 8: 1.8 m", 0, 2, 2, 0, false, kUnset},
      {"exactly 9 away is not farther than 9", 0, 1.5f, 2, 0, false, kUnset},
      {"just farther than 9", 0, 1.49f, 2, 0, true, 0.15f},
      {"exactly 6 away: the narrowest mouth", 0, 4.5f, 1, 0, false, kUnset},
      {"just farther than 6: 1.1 m", 0, 4.49f, 1, 0, true, 0.15f},
      {"through the upper post", 0, 0, 2.5f, 0, true, 0.15f},
      {"through the lower post", 0, 0, -2.5f, 0, true, -0.15f},
      {"aimed across into the mouth", 0, 0, 0, static_cast<float>(std::atan2(2, 10.5)), true,
       0.15f},
      {"aimed across past it", 0, 0, 0, static_cast<float>(std::atan2(3, 10.5)), false, kUnset},
      {"facing away", 0, 8, 0.5f, static_cast<float>(kPi), false, kUnset},
      // Mirrored: y = 0.5 lies on the right of a robot facing -x, so it steps to its right.
      {"right side attacks -x", 1, -8, 0.5f, static_cast<float>(kPi), true, -0.15f},
      {"right side facing +x", 1, -8, 0.5f, 0, false, kUnset},
      {"any side but 0 is the right side", -1, -8, -0.5f, static_cast<float>(kPi), true, 0.15f},
      {"right side, far: the wide mouth", 1, 0, -2, static_cast<float>(kPi), true, 0.15f},
      {"right side, farther than 8: 1.8 m", 1, -2, 2, static_cast<float>(kPi), false, kUnset},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Stand(c.side, c.x, c.y, c.heading);
    // Reset for each row, since a refused alignment must leave the step as it was; otherwise the
    // previous row's 0.15 would still be there.
    agent->align_side_step = kUnset;
    EXPECT_EQ(agent->IsAlignForRotateAndShoot(), c.aligned);
    EXPECT_EQ(agent->align_side_step, c.step);
  }
}

// On the field of current servers the goal line is at 15 m and the mouth 5 % wider.
TEST_F(AlignmentTest, TheGoalMouthFollowsTheField) {
  // Has to come before the rows: x = 12.5 is 2.5 m short of this goal line but beyond the default
  // one. The near limit becomes 0.95 x 1.05 = 0.9975, which 0.99 and 1.01 bracket.
  agent->SetField({30, 20, 2.1f});
  const struct {
    const char* what;
    int side;
    float x, y, heading;
    bool aligned;
  } kCases[] = {
      {"near the far goal line, inside 0.95 x 1.05", 0, 12.5f, 0.99f, 0, true},
      {"just outside it", 0, 12.5f, 1.01f, 0, false},
      {"9.5 m from the goal line: the widest mouth", 0, 5.5f, 2.6f, 0, true},
      {"right side near its target", 1, -12.5f, -0.99f, static_cast<float>(kPi), true},
      {"right side just outside it", 1, -12.5f, 1.01f, static_cast<float>(kPi), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Stand(c.side, c.x, c.y, c.heading);
    EXPECT_EQ(agent->IsAlignForRotateAndShoot(), c.aligned);
  }
}

TEST_F(AlignmentTest, BallBearingFromTheBody) {
  // Head pan and ball angle are added in degrees and wrapped to half a turn either way: 170 + 30 =
  // 200 becomes -160. The result is in radians, hence the conversion of the expected value.
  const struct {
    double pan_deg, ball_deg, expected_deg;
  } kCases[] = {
      {170, 30, -160},
      {-170, -30, 160},
      {10, -40, -30},
      {0, 0, 0},
  };
  for (const auto& c : kCases) {
    agent->hinge_joints[NaoBehavior::hj1].angle = static_cast<float>(c.pan_deg);
    agent->vision_sense[VO_BALL].phi = static_cast<float>(c.ball_deg);
    EXPECT_NEAR(agent->GetAlignBallAngle_Rel(), c.expected_deg * kPi / 180, 1e-5)
        << c.pan_deg << " + " << c.ball_deg;
  }
}

}  // namespace
