// The practice server's touching rule: a crowd of more than two loses a robot to a side line.
#include "practice/touch_rule.h"

#include <gtest/gtest.h>

#include <vector>

#include "practice/match.h"
#include "practice/robot.h"

namespace practice {
namespace {

// Spots half a metre beyond the side line therefore lie at y = 7.5 or -7.5.
constexpr double kHalfWidth = 7.0;

struct Member {
  double x, y;
  int team, unum;
};

// Runs the rule for c.seconds on fixed positions, then finds the placed robot by its relocation
// count. In the chain case neighbours are 0.45 m apart and the ends 0.9 m, farther than the 0.6 m
// that counts as apart, so a crowd is joined through its middle robot.
TEST(TouchRule, PlacesOneOfTheLargerTeamOfACrowdAtItsSpot) {
  struct Case {
    const char* name;
    bool enabled;
    std::vector<Member> at;
    double seconds;
    Vec3 ball;
    // A non-empty list needs two entries, since the check reads both.
    std::vector<int> may_go;  // indices one of which is placed; empty: none is
    // A y of 0 means that no fixed spot is checked. The chain case can name one because both
    // right-hand robots wear number 3: x = 4.2 - 0.6 * 3 = 2.4.
    Vec3 spot;                // where the placed one stands then
  };
  const Vec3 north{0, 1, 0}, south{0, -1, 0};
  const std::vector<Case> cases = {
      {"two touching", true, {{0, 0, 1, 2}, {0.3, 0, 2, 2}}, 3, north, {}, {}},
      {"three apart", true, {{0, 0, 1, 2}, {0.6, 0, 2, 2}, {1.2, 0, 1, 3}}, 3, north, {}, {}},
      {"three, not long enough",
       true,
       {{0, 0, 1, 2}, {0.3, 0, 2, 5}, {0, 0.3, 1, 3}},
       0.9,
       north,
       {},
       {}},
      {"three, two of the left",
       true,
       {{0, 0, 1, 2}, {0.3, 0, 2, 5}, {0, 0.3, 1, 3}},
       1.0,
       north,
       {0, 2},
       {}},
      {"three in a chain, two of the right, ball south",
       true,
       {{0, 0, 2, 3}, {0.45, 0, 1, 5}, {0.9, 0, 2, 3}},
       1.0,
       south,
       {0, 2},
       {2.4, 7.5, 0}},
      {"three of the left, noise off",
       false,
       {{0, 0, 1, 2}, {0.3, 0, 1, 5}, {0, 0.3, 1, 3}},
       3,
       north,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized once, so the pointers the candidates keep into it stay valid.
    std::vector<Robot> robots(c.at.size());
    std::vector<TouchCandidate> candidates;
    for (size_t i = 0; i < c.at.size(); ++i) {
      robots[i].place(c.at[i].x, c.at[i].y, 0);
      candidates.push_back({&robots[i], c.at[i].team, c.at[i].unum, c.at[i].team == 1});
    }
    // Counted after the robots are set up, so only moves made by the rule show as a difference.
    std::vector<long> before;
    for (const Robot& r : robots) before.push_back(r.relocations());
    TouchRule rule(c.enabled, 1, kHalfWidth);
    // Rounded, as a quotient a hair below a whole number would otherwise lose a cycle; at 0.02 s a
    // cycle, 0.9 s is 45 steps and 1.0 s is 50.
    for (int n = 0; n < std::lround(c.seconds / Match::kCycle); ++n) {
      rule.step(candidates, c.ball, Match::kCycle);
    }
    std::vector<int> placed;
    for (size_t i = 0; i < robots.size(); ++i) {
      if (robots[i].relocations() != before[i]) placed.push_back(int(i));
    }
    if (c.may_go.empty()) {
      EXPECT_TRUE(placed.empty());
      continue;
    }
    ASSERT_EQ(placed.size(), 1u);
    const int i = placed[0];
    EXPECT_TRUE(i == c.may_go[0] || i == c.may_go[1]) << i;
    const Vec3 spot = rule.spot(candidates[i], c.ball);
    EXPECT_NEAR(robots[i].x(), spot.x, 1e-9);
    EXPECT_NEAR(robots[i].y(), spot.y, 1e-9);
    // Half a metre beyond the side line away from the ball.
    EXPECT_NEAR(spot.y, c.ball.y > 0 ? -7.5 : 7.5, 1e-9);
    if (c.spot.y != 0) {
      EXPECT_NEAR(spot.x, c.spot.x, 1e-9);
      EXPECT_NEAR(spot.y, c.spot.y, 1e-9);
    }
  }
}

TEST(TouchRule, SpotsAlongTheSideLineByNumberAndSide) {
  // As measured there: x = ∓(4.2 − 0.6 · number), minus for the left team.
  const TouchRule rule(true, 1, kHalfWidth);
  Robot robot;
  struct Case {
    int unum;
    bool left;
    double x;
  } cases[] = {
      {2, true, -3.0}, {5, true, -1.2}, {10, true, 1.8}, {3, false, 2.4}, {11, false, -2.4}};
  for (const Case& c : cases) {
    // The team stays 1 in the right-hand cases too, so the sign has to come from the left flag.
    // Number 10 on the left gives -(4.2 - 6.0) = 1.8, past the middle line.
    EXPECT_NEAR(rule.spot({&robot, 1, c.unum, c.left}, {0, 0.5, 0}).x, c.x, 1e-9) << c.unum;
  }
}

}  // namespace
}  // namespace practice
