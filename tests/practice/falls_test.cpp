// The practice server's falls by situation and its pushes between robots that meet.
#include "practice/falls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "practice/match.h"
#include "practice/robot.h"

namespace practice {
namespace {

constexpr double kDt = Match::kCycle;

// Robots the model sees, kept standing: each walks back and forth from where it started, `step`
// m per cycle along x for 25 cycles and back, turns by `turn` rad per cycle, and is stood up again
// on its way after a fall.
struct Field {
  std::vector<Vec3> start;
  std::vector<Robot> robots;
  std::vector<FallCandidate> candidates;
  long cycle = 0;

  Field(const std::vector<Vec3>& at, const std::vector<int>& teams) : start(at), robots(at.size()) {
    for (size_t i = 0; i < at.size(); ++i) candidates.push_back({&robots[i], teams[i], int(i)});
  }

  // Plays `minutes` and returns the falls of all robots.
  int play(FallModel& model, double minutes, double step, double turn, Vec3 ball = {99, 99, 0}) {
    int falls = 0;
    for (const Robot& r : robots) falls -= r.falls;
    for (int n = 0; n < minutes * 60 / kDt; ++n, ++cycle) {
      const int leg = cycle % 50;
      const double along = step * (leg < 25 ? leg : 50 - leg);
      for (size_t i = 0; i < robots.size(); ++i) {
        robots[i].place(start[i].x + along, start[i].y, turn * cycle);
        robots[i].step(kDt);
      }
      model.step(candidates, ball, 10 + cycle * kDt, kDt);
    }
    for (const Robot& r : robots) falls += r.falls;
    return falls;
  }
};

TEST(FallModel, FallsAtTheRateOfItsSituation) {
  const FallRates rates;
  struct Case {
    const char* name;
    std::vector<Vec3> at;
    std::vector<int> teams;
    double step, turn;
    Vec3 ball;
    double per_minute;
  };
  const double walk = 0.004;  // 0.2 m/s
  const Vec3 far{99, 99, 0};
  // Ten robots 5 m apart, or five pairs 0.4 m or 0.8 m apart.
  std::vector<Vec3> alone, pairs, crowd;
  for (int k = 0; k < 10; ++k) alone.push_back({0, 5.0 * k, 0});
  for (int k = 0; k < 5; ++k) {
    pairs.insert(pairs.end(), {{0, 5.0 * k, 0}, {0, 5.0 * k + 0.4, 0}});
    crowd.insert(crowd.end(), {{0, 5.0 * k, 0}, {0, 5.0 * k + 0.8, 0}});
  }
  const std::vector<int> one_team(10, 1), two_teams = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
  const std::vector<Case> cases = {
      {"walking alone", alone, one_team, walk, 0, far, 0},
      {"walking in a crowd", crowd, two_teams, walk, 0, far, rates.walking},
      {"standing alone", alone, one_team, 0, 0, far, 0},
      {"turning on the spot", alone, one_team, 0, 0.02, far, 0},
      {"walking at the ball", {{0, 0, 0}}, {1}, walk, 0, {0, 0, 0}, rates.at_ball},
      {"walking beside an opponent", pairs, two_teams, walk, 0, far, rates.near_opponent},
      {"walking beside a team-mate", pairs, one_team, walk, 0, far, rates.near_teammate},
      {"standing beside an opponent, untouched", pairs, two_teams, 0, 0, far, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field field(c.at, c.teams);
    FallModel model(true, 7);
    // About a hundred falls, or forty robot-minutes of none.
    const double minutes = c.per_minute > 0 ? 100 / c.per_minute / c.at.size() : 4;
    const int falls = field.play(model, minutes, c.step, c.turn, c.ball);
    const double expected = c.per_minute * minutes * c.at.size();
    // A Poisson count: within four standard deviations.
    EXPECT_NEAR(falls, expected, 4 * std::sqrt(expected) + 1);
  }
}

TEST(FallModel, SoonAfterAGetUpOnlyAMovingRobotIsAtRisk) {
  for (const double step : {0.0, 0.004}) {
    SCOPED_TRACE(step);
    Field field({{0, 0, 0}}, {1});
    FallModel model(true, 3);
    int falls = 0;
    for (int getup = 0; getup < 2000; ++getup) {
      ++field.robots[0].getups;  // it has just stood up: 2 s of play follow
      const int before = field.robots[0].falls;
      field.play(model, 2.0 / 60, step, 0);
      falls += field.robots[0].falls > before;  // the first: down, it stands no more
    }
    // At least one fall in each 2 s, of a Poisson count.
    const double chance = -std::expm1(-FallRates{}.after_getup * 2 / 60);
    const double expected = step > 0 ? 2000 * chance : 0;
    EXPECT_NEAR(falls, expected, 4 * std::sqrt(expected) + 1);
  }
}

TEST(FallModel, RobotsThatMeetArePushedApartAlongTheLineBetweenThem) {
  Field field({{0, 0, 0}, {0.06, 0.08, 0}}, {1, 2});  // 0.1 m apart
  FallModel model(true, 1);
  field.play(model, kDt / 60, 0, 0);  // one cycle
  const Robot &a = field.robots[0], &b = field.robots[1];
  EXPECT_NEAR(std::hypot(b.x() - a.x(), b.y() - a.y()), kTorsoContact, 1e-9);
  EXPECT_NEAR(a.x() + b.x(), 0.06, 1e-9);  // each gave way by half
  EXPECT_NEAR(a.y() + b.y(), 0.08, 1e-9);
  EXPECT_NEAR((b.y() - a.y()) / (b.x() - a.x()), 0.08 / 0.06, 1e-9);
}

TEST(FallModel, TheSameSeedFallsTheSameWayAndOffDoesNothing) {
  // Five pairs of opponents 0.05 m apart, walking: about twenty falls a minute.
  auto play = [](bool enabled, unsigned seed) {
    std::vector<Vec3> pairs;
    for (int k = 0; k < 5; ++k) {
      pairs.push_back({0, 5.0 * k, 0});
      pairs.push_back({0, 5.0 * k + 0.05, 0});
    }
    Field field(pairs, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
    FallModel model(enabled, seed);
    std::vector<int> falls;
    std::vector<double> y;
    for (int second = 0; second < 60; ++second) {
      field.play(model, 1.0 / 60, 0.004, 0);
      for (const Robot& r : field.robots) {
        falls.push_back(r.falls);
        y.push_back(r.y());
      }
    }
    return std::make_pair(falls, y);
  };
  EXPECT_EQ(play(true, 5), play(true, 5));
  EXPECT_NE(play(true, 5).first, play(true, 6).first);
  const auto off = play(false, 5);
  EXPECT_EQ(off.first, std::vector<int>(off.first.size(), 0));
  EXPECT_NEAR(off.second[1] - off.second[0], 0.05, 1e-9);  // not pushed apart either
}

// A beam stands a lying robot up in its joint angles; in a pose it cannot stand in it falls
// again at once, and a player repeats its beam every cycle: that is still the one fall.
TEST(FallCounting, ALyingRobotBeamedAgainAndAgainInAPoseItCannotStandInFellOnce) {
  Robot robot;
  robot.place(0, 0, 0);
  robot.set_angle(kLHipYawPitch + 2, 100 * kRadPerDeg);  // hips bent far forward
  robot.set_angle(kRHipYawPitch + 2, 100 * kRadPerDeg);
  robot.knock_over(Posture::kLyingOnFront);
  ASSERT_EQ(robot.falls, 1);
  for (int cycle = 0; cycle < 50; ++cycle) {
    robot.place(0, 0, 0);
    robot.step(kDt);
    ASSERT_TRUE(robot.fallen());
  }
  EXPECT_EQ(robot.falls, 1);
  // Placed standing in that pose, it does fall.
  Robot standing;
  standing.set_angle(kLHipYawPitch + 2, 100 * kRadPerDeg);
  standing.set_angle(kRHipYawPitch + 2, 100 * kRadPerDeg);
  standing.place(0, 0, 0);
  standing.step(kDt);
  EXPECT_TRUE(standing.fallen());
  EXPECT_EQ(standing.falls, 1);
}

}  // namespace
}  // namespace practice
