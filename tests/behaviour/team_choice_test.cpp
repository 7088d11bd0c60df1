// Team play's judgements: who goes to the ball, the same whoever judges, and where the others
// stand.
#include "behaviour/team_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/robots.h"

namespace {

struct Robot {
  int number;
  float x, y, heading;
  bool down;
};

struct FirstCase {
  const char* what;
  std::vector<Robot> robots;
  float ball_x, ball_y;
  int first;
};

const FirstCase kFirst[] = {
    {"the nearest", {{2, 1, 0, 0, false}, {3, 3, 0, 0, false}, {5, -2, 0, 0, false}}, 0, 0, 2},
    {"a tie: the lowest number", {{5, -1, 0, 0, false}, {3, 1, 0, 3.1416f, false}}, 0, 0, 3},
    {"within the tie margin",
     {{4, 2.0f, 0, 3.1416f, false}, {3, 2.1f, 0, 3.1416f, false}},
     0,
     0,
     3},
    {"past the tie margin", {{3, 3.0f, 0, 3.1416f, false}, {4, 2.0f, 0, 3.1416f, false}}, 0, 0, 4},
    {"the nearest is down", {{2, 0.5f, 0, 3.1416f, true}, {3, 1.5f, 0, 3.1416f, false}}, 0, 0, 3},
    {"down but far nearer", {{2, 0.5f, 0, 3.1416f, true}, {3, 5, 0, 3.1416f, false}}, 0, 0, 2},
    {"facing away costs a turn", {{2, 1, 0, 0, false}, {3, -1.3f, 0, 0, false}}, 0, 0, 3},
    {"alone", {{9, 6, 4, 1, true}}, 0, 0, 9},
};

std::vector<BallCandidate> Candidates(const std::vector<Robot>& robots, float bx, float by) {
  std::vector<BallCandidate> out;
  for (const Robot& r : robots) {
    out.push_back({r.number, ReachTime(r.x, r.y, r.heading, r.down, bx, by)});
  }
  return out;
}

TEST(FirstToBall, TableAndEveryOrderAgrees) {
  for (const FirstCase& c : kFirst) {
    SCOPED_TRACE(c.what);
    std::vector<BallCandidate> candidates = Candidates(c.robots, c.ball_x, c.ball_y);
    // Each robot lists the team in its own order (itself first, say): all find the same one.
    std::sort(candidates.begin(), candidates.end(),
              [](const BallCandidate& a, const BallCandidate& b) { return a.number < b.number; });
    do {
      EXPECT_EQ(FirstToBall(candidates), c.first);
    } while (std::next_permutation(
        candidates.begin(), candidates.end(),
        [](const BallCandidate& a, const BallCandidate& b) { return a.number < b.number; }));
  }
  EXPECT_EQ(FirstToBall({}), 0);
}

TEST(ReachTime, WalkTurnAndGetUp) {
  const float standing = ReachTime(-2, 0, 0, false, 0, 0);
  EXPECT_GT(ReachTime(-2, 0, 3.1416f, false, 0, 0), standing + 2);  // a half turn first
  EXPECT_GT(ReachTime(-2, 0, 0, true, 0, 0), standing + 5);         // a get-up first
  EXPECT_GT(ReachTime(-4, 0, 0, false, 0, 0), standing + 5);
  // At the ball: the turn only (the ball behind a robot facing +x).
  EXPECT_NEAR(ReachTime(0.1f, 0, 0, false, 0, 0) - ReachTime(0.1f, 0, 3.1416f, false, 0, 0),
              3.1416f, 1e-3);
  // A robot only seen is charged the mean turn of a heading not known.
  EXPECT_NEAR(ReachTimeUnturned(-2, 0, false, 0, 0), standing + 1.5708f, 1e-4);
}

struct SupportCase {
  const char* what;
  std::vector<BallCandidate> candidates;
  int first, second;
  int places[12];  // by number: whose place it takes (0: not a candidate)
};

const SupportCase kSupport[] = {
    {"the second takes the support place, number 2 the second's",
     {{2, 9}, {3, 1}, {5, 4}, {8, 6}},
     3,
     5,
     {0, 0, 5, 3, 0, 2, 0, 0, 8}},
    {"number 2 is second: nothing changes",
     {{2, 4}, {3, 1}, {8, 6}},
     3,
     2,
     {0, 0, 2, 3, 0, 0, 0, 0, 8}},
    {"number 2 goes: the second supports",
     {{2, 1}, {6, 4}, {8, 3}},
     2,
     8,
     {0, 0, 2, 0, 0, 0, 6, 0, 2}},
    {"alone: its own place", {{7, 3}}, 7, 0, {0, 0, 0, 0, 0, 0, 0, 7}},
};

TEST(Support, TheSecondToTheBallTakesTheSupportPlace) {
  for (const SupportCase& c : kSupport) {
    SCOPED_TRACE(c.what);
    const int first = FirstToBall(c.candidates);
    const int second = SecondToBall(c.candidates, first);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    for (const BallCandidate& candidate : c.candidates) {
      EXPECT_EQ(PlaceNumber(candidate.number, first, second), c.places[candidate.number])
          << candidate.number;
    }
  }
}

// Where each number stands, in the team's own frame, on the default field.
struct PlaceCase {
  int number;
  PlacePoint ball;
  float min_x, max_x, min_y, max_y;
};

const PlaceCase kPlaces[] = {
    // The support behind the ball, towards the middle; the two ahead on either side of it.
    {2, {2, 3}, 0.4f, 0.6f, 2.4f, 2.6f},
    {3, {2, 3}, 4.9f, 5.1f, 0.9f, 1.1f},
    {5, {2, 3}, 4.9f, 5.1f, 4.9f, 5.1f},
    // The midfielders further behind, to either side.
    {4, {0, 0}, -4.1f, -3.9f, 2.9f, 3.1f},
    {9, {0, 0}, -4.1f, -3.9f, -3.1f, -2.9f},
    // The defenders on the way from the own goal to the ball.
    {8, {-0.5f, 0}, -5.6f, -5.4f, -0.1f, 0.1f},
    {6, {-0.5f, 0}, -8.1f, -7.9f, -1.1f, -0.9f},
    {7, {-0.5f, 0}, -8.1f, -7.9f, 0.9f, 1.1f},
    {10, {-0.5f, 0}, -6.6f, -6.4f, -2.6f, -2.4f},
    {11, {-0.5f, 0}, -6.6f, -6.4f, 2.4f, 2.6f},
    // A ball at the own goal: the defender in front of it.
    {8, {-10, 0}, -9.01f, -8.99f, -0.01f, 0.01f},
    // A place beyond the lines comes inside, and off the ball.
    {3, {9.8f, 0}, 9.9f, 10.0f, 1.9f, 2.1f},
    {5, {2, 6.9f}, 4.9f, 5.1f, 6.4f, 6.5f},
};

TEST(Places, TableOfNumbersAndBalls) {
  const FieldSize field;
  for (const PlaceCase& c : kPlaces) {
    const PlacePoint p = PlaceFor(c.number, c.ball, field);
    SCOPED_TRACE(::testing::Message() << "number " << c.number << " ball (" << c.ball.x << ", "
                                      << c.ball.y << ") place (" << p.x << ", " << p.y << ")");
    EXPECT_GE(p.x, c.min_x);
    EXPECT_LE(p.x, c.max_x);
    EXPECT_GE(p.y, c.min_y);
    EXPECT_LE(p.y, c.max_y);
  }
}

// Wherever the ball is, every field player's place is inside the field and a metre off it.
TEST(Places, InsideTheFieldAndOffTheBall) {
  for (const FieldSize field : {FieldSize{}, kCurrentServerField}) {
    for (float bx = -field.HalfLength(); bx <= field.HalfLength(); bx += 0.5f) {
      for (float by = -field.HalfWidth(); by <= field.HalfWidth(); by += 0.5f) {
        for (int number = 2; number <= 11; ++number) {
          const PlacePoint p = PlaceFor(number, {bx, by}, field);
          ASSERT_LE(std::fabs(p.x), field.HalfLength() - 0.5f + 1e-4f) << number;
          ASSERT_LE(std::fabs(p.y), field.HalfWidth() - 0.5f + 1e-4f) << number;
          // Near a corner the lines may hold a place a little closer.
          const bool corner =
              std::fabs(bx) > field.HalfLength() - 1.5f && std::fabs(by) > field.HalfWidth() - 1.5f;
          if (!corner) {
            ASSERT_GE(std::hypot(p.x - bx, p.y - by), 0.999f) << number << " " << bx << " " << by;
          }
        }
      }
    }
  }
}

}  // namespace
