// Scenarios: reading the JSON, playing its events into a match, and its stop conditions.
#include "practice/scenario.h"

#include <gtest/gtest.h>

#include <cmath>

namespace practice {
namespace {

// Parses text that is expected to be valid. The check is an EXPECT because gtest's ASSERT macros
// need a function that returns void, so after a failure the test goes on with whatever was read
// and the parser's message in the log.
Scenario parsed(const std::string& json) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(parse_scenario(json, s, error)) << error;
  return s;
}

TEST(PracticeScenario, ReadsEveryPart) {
  // The event at 12 s is written before the one at 10 s on purpose: the checks below find the
  // knock first, so the parser has to sort by time and callers can rely on that order.
  const Scenario s = parsed(R"({
    "duration": 60, "kickoff_at": 1.5,
    "ball": {"x": 0.6, "y": -1},
    "robots": [{"team": "left", "unum": 2, "x": -0.4, "y": 0, "heading": 90}],
    "events": [
      {"at": 12, "ball": {"x": 1, "y": 2, "vx": 0.5}},
      {"at": 10, "knock": {"team": "right", "unum": 3, "onto": "front"}},
      {"at": 15, "place": {"team": "left", "unum": 2, "x": 0, "y": 0}},
      {"at": 20, "disconnect": {"team": "left", "unum": 2}}
    ],
    "stop": [{"goal": "left"}, {"time": 90},
             {"near": {"team": "left", "unum": 2, "x": 0.6, "y": 0, "within": 0.3}}]
  })");
  EXPECT_EQ(*s.duration, 60);
  EXPECT_EQ(*s.kickoff_at, 1.5);
  EXPECT_EQ(s.ball->x, 0.6);
  ASSERT_EQ(s.robots.size(), 1u);
  EXPECT_EQ(s.robots[0].heading_deg, 90);
  ASSERT_EQ(s.events.size(), 4u);
  // In time order.
  EXPECT_EQ(s.events[0].kind, ScenarioEvent::Kind::kKnock);
  EXPECT_EQ(s.events[0].robot.team, Team::kRight);
  EXPECT_EQ(s.events[0].onto, Posture::kLyingOnFront);
  EXPECT_EQ(s.events[1].kind, ScenarioEvent::Kind::kBall);
  EXPECT_EQ(s.events[1].vx, 0.5);
  // The text gives no "vy", and a speed left out reads as 0.
  EXPECT_EQ(s.events[1].vy, 0);
  ASSERT_EQ(s.stops.size(), 3u);
  // Stop conditions keep the order of the text: goal first, near last.
  EXPECT_EQ(s.stops[0].goal_by, Team::kLeft);
  EXPECT_EQ(s.stops[2].within, 0.3);
}

TEST(PracticeScenario, MistakesAreReportedInOneLine) {
  const struct {
    const char* json;
    const char* reason;
  } kCases[] = {
      {R"({"duraton": 5})", "unknown key 'duraton' in the scenario"},
      {R"({"events": [{"at": 1, "knock": {"unum": 2, "onto": "back"}}]})",
       "knock needs \"team\": \"left\" or \"right\""},
      {R"({"events": [{"at": 1, "knock": {"team": "left", "unum": 2, "onto": "side"}}]})",
       "knock needs \"onto\": \"front\" or \"back\""},
      {R"({"events": [{"ball": {"x": 1, "y": 1}}]})", "an event needs \"at\""},
      {R"({"events": [{"at": 1}]})",
       "an event needs exactly one of knock, ball, place, disconnect"},
      {R"({"ball": {"x": "far", "y": 0}})", "ball needs a number 'x'"},
      {R"({"stop": [{"goal": "any", "time": 3}]})",
       "a stop condition needs exactly one of goal, time, near"},
      {R"({"stop": [{"goal": "middle"}]})", "goal must be \"any\", \"left\" or \"right\""},
      {R"([1, 2])", "the scenario must be an object"},
  };
  // Scenario and message are new for each case, so nothing left by an earlier mistake can satisfy
  // a later one. The whole message is compared, so a change of wording in the parser has to be
  // made in the table too.
  for (const auto& c : kCases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(parse_scenario(c.json, s, error)) << c.json;
    EXPECT_EQ(error, c.reason) << c.json;
  }
  Scenario s;
  std::string error;
  // The text breaks off after the colon. The message for broken JSON is not pinned word for word,
  // just that there is one and that it has no line break.
  EXPECT_FALSE(parse_scenario("{\"duration\": ", s, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // The message still holds the text of the broken JSON here, so the comparison also shows that
  // loading replaces it rather than adding to it.
  EXPECT_FALSE(load_scenario("/nonexistent/scenario.json", s, error));
  EXPECT_EQ(error, "cannot read /nonexistent/scenario.json");
}

// A match with the kick-off at 1 s and one robot on each side, left number 2 and right number 1.
// The scenarios in these tests address the robots by those sides and numbers, so changing SetUp
// means changing their JSON as well.
class PracticeScenarioRun : public testing::Test {
 protected:
  void SetUp() override {
    MatchSettings settings;
    settings.kickoff_at = 1;
    match = std::make_unique<Match>(settings);
    striker = match->add_body();
    // The first team name to register gets the left side and the second the right, so the order of
    // these two registrations matters.
    match->init(striker, 2, "Korvale");
    keeper = match->add_body();
    match->init(keeper, 1, "Rivals");
  }
  // Runs cycles as the server does: due events, then the step.
  std::vector<int> run(ScenarioRunner& runner, double until) {
    std::vector<int> closed;
    // The small margin absorbs rounding in the match time. Without it a time a hair below 0.5
    // would let one more cycle run, and the checks made right at an event's time would be off by
    // 0.02 s.
    while (match->time() + 1e-9 < until) {
      // A disconnect event hands back the body concerned. This loop just collects them and leaves
      // the removal to the caller.
      for (int body : runner.apply_due(*match)) closed.push_back(body);
      match->step();
    }
    return closed;
  }
  std::unique_ptr<Match> match;
  int striker = -1, keeper = -1;
  CommandReader reader;
};

TEST_F(PracticeScenarioRun, PlacementsOverrideTheBeamsAtTheKickOff) {
  ScenarioRunner runner(parsed(R"({
    "ball": {"x": 0.6, "y": 0},
    "robots": [{"team": "left", "unum": 2, "x": -2, "y": 1, "heading": 90}]})"));
  // The ball is placed at once, before any cycle has run, while the robot's placement waits for
  // the kick-off.
  runner.start(*match);
  EXPECT_EQ(match->ball().x, 0.6);
  match->apply(striker, reader.read("(beam -0.4 0 0)"));
  // At 0.5 s the kick-off is still to come, so the beam holds. The run to 1.1 s passes it, and the
  // scenario's place replaces the beamed one.
  run(runner, 0.5);
  EXPECT_NEAR(match->players()[striker].robot.x(), -0.4, 1e-9);
  run(runner, 1.1);
  const Robot& robot = match->players()[striker].robot;
  EXPECT_NEAR(robot.x(), -2, 1e-9);
  EXPECT_NEAR(robot.y(), 1, 1e-9);
  EXPECT_NEAR(robot.heading(), 90 * kRadPerDeg, 1e-9);
  EXPECT_EQ(match->ball().x, 0.6);  // the first kick-off does not move the ball
}

TEST(PracticeScenarioBall, TheBallItPlacesKeepsTheMatchsPhysics) {
  MatchSettings settings;
  settings.measured_ball = true;
  Match match(settings);
  // Placing the ball must change its position and leave its physics alone. Putting a newly made
  // ball into the match would lose the measured drag chosen in the settings.
  ScenarioRunner(parsed(R"({"ball": {"x": 0.6, "y": 0}})")).start(match);
  EXPECT_EQ(match.ball().x, 0.6);
  EXPECT_EQ(match.ball().physics.drag, kMeasuredBall.drag);
}

TEST_F(PracticeScenarioRun, EventsHappenAtTheirTimes) {
  ScenarioRunner runner(parsed(R"({"events": [
      {"at": 0.5, "knock": {"team": "left", "unum": 2, "onto": "back"}},
      {"at": 0.6, "ball": {"x": -3, "y": 2, "vx": 1}},
      {"at": 0.7, "place": {"team": "right", "unum": 1, "x": 9, "y": -1, "heading": 180}},
      {"at": 0.8, "disconnect": {"team": "right", "unum": 1}},
      {"at": 0.9, "knock": {"team": "left", "unum": 9, "onto": "back"}}]})"));
  runner.start(*match);
  EXPECT_TRUE(run(runner, 0.48).empty());
  EXPECT_FALSE(match->players()[striker].robot.fallen());
  // Two cycles run from 0.48 s to 0.52 s, with due events asked for at 0.48 and at 0.50, so the
  // knock due at 0.5 has happened by the end. The later pairs of times straddle their events in
  // the same way.
  run(runner, 0.52);
  EXPECT_EQ(match->players()[striker].robot.posture(), Posture::kLyingOnBack);
  run(runner, 0.62);
  EXPECT_NEAR(match->ball().y, 2, 1e-9);
  EXPECT_GT(match->ball().vx, 0.9);  // set, then rolling
  run(runner, 0.72);
  EXPECT_NEAR(match->players()[keeper].robot.x(), 9, 1e-9);
  // The vector must hold the keeper exactly once.
  EXPECT_EQ(run(runner, 0.82), std::vector<int>{keeper});
  run(runner, 1.0);  // the missing robot is reported on standard error, nothing else happens
}

TEST_F(PracticeScenarioRun, StopConditions) {
  ScenarioRunner by_time(parsed(R"({"stop": [{"time": 0.5}]})"));
  run(by_time, 0.48);
  EXPECT_EQ(by_time.stop_reason(*match), "");
  // The time condition holds as soon as the match reaches 0.5 s, not one cycle later.
  run(by_time, 0.5);
  EXPECT_EQ(by_time.stop_reason(*match), "time");

  ScenarioRunner by_position(parsed(
      R"({"stop": [{"near": {"team": "left", "unum": 2, "x": -3, "y": 0, "within": 0.25}}]})"));
  EXPECT_EQ(by_position.stop_reason(*match), "");
  // The robot lands 0.2 m from the target at x = -3, inside the allowed 0.25 m. The beam moves it
  // immediately, so no step is needed before asking again.
  match->apply(striker, reader.read("(beam -3.2 0 0)"));
  EXPECT_EQ(by_position.stop_reason(*match), "near");

  ScenarioRunner by_goal(parsed(R"({"stop": [{"goal": "right"}]})"));
  run(by_goal, 3.5);  // play on
  match->ball().place(10.6, 0);
  match->step();
  EXPECT_EQ(match->referee().score(Team::kLeft), 1);
  // The left team scored, so a condition on the right team's goal stays unmet.
  EXPECT_EQ(by_goal.stop_reason(*match), "");
  ScenarioRunner any_goal(parsed(R"({"stop": [{"goal": "any"}]})"));
  // This runner is made after the goal and still reports it, so the condition is read from the
  // match's state and not from watching the cycles.
  EXPECT_EQ(any_goal.stop_reason(*match), "goal");
}

}  // namespace
}  // namespace practice
