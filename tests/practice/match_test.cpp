// The practice match: reading the players' commands, registration, the perceptor messages and
// beams.
#include "practice/match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "practice/commands.h"
#include "practice/format.h"
#include "sexp/predicate.h"

namespace practice {
namespace {

struct CommandCase {
  const char* message;
  int problems;
  const char* first_problem;
};

const CommandCase kCommandCases[] = {
    {"(he1 1.5)(lle3 -0.25) (rae4 2)", 0, ""},
    {"", 0, ""},
    {"(say hello)(syn)", 0, ""},
    {"(xyz 1)(he1 2)", 1, "unknown effector 'xyz'"},
    {"(lae5 1)(rle7 1)(he3 1)", 3, "unknown effector 'lae5'"},
    {"(he1 abc)", 1, "bad value for he1"},
    {"(he1 nan)", 1, "bad value for he1"},
    {"(he1)", 1, "bad value for he1"},
    {"(beam 1 2)", 1, "bad value for beam"},
    {"(init (unum x)(teamname A))", 1, "bad init"},
    {"(he1 1", 1, "malformed message"},
    {"he1 1", 1, "malformed message"},
};

TEST(PracticeCommands, ReadsEffectorsAndCountsProblems) {
  CommandReader reader;
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.message);
    const Commands commands = reader.read(c.message);
    EXPECT_EQ(commands.problems, c.problems);
    EXPECT_EQ(commands.first_problem, c.first_problem);
  }
  Commands speeds = reader.read("(he1 1.5)(lle3 -0.25) (rae4 2)(xyz 1)");
  EXPECT_TRUE(speeds.has_speed[kHeadYaw]);
  EXPECT_EQ(speeds.speed[kHeadYaw], 1.5);
  EXPECT_TRUE(speeds.has_speed[kLHipPitch]);
  EXPECT_EQ(speeds.speed[kLHipPitch], -0.25);
  EXPECT_EQ(speeds.speed[kRElbow], 2);
  EXPECT_FALSE(speeds.has_speed[kHeadPitch]);
  EXPECT_EQ(speeds.problems, 1);  // the unknown one is skipped, the rest acts

  const Commands beam = reader.read("(beam -8.1 1.3 0.0)");
  EXPECT_TRUE(beam.beam);
  EXPECT_DOUBLE_EQ(beam.beam_x, -8.1);
  EXPECT_DOUBLE_EQ(beam.beam_y, 1.3);
  const Commands init = reader.read("(init (unum 3)(teamname Korvale))");
  EXPECT_TRUE(init.init);
  EXPECT_EQ(init.init_unum, 3);
  EXPECT_EQ(init.init_team, "Korvale");
  EXPECT_TRUE(reader.read("(scene rsg/agent/nao/nao.rsg)").scene);
}

TEST(PracticeFormat, NumbersPrintAsPrintfDoes) {
  std::vector<double> values = {0,     -0.0,  0.004,   -0.004,       0.005,   -0.005,
                                0.125, 2.675, 9.81,    -9.5,         22.59,   1e14,
                                -1e16, 1e300, 123.455, std::nan(""), INFINITY};
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    values.push_back((double(seed % 2000001) - 1000000) / (seed % 7 == 0 ? 1000.0 : 37.0));
  }
  for (double v : values) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.2f", v);
    std::string text;
    append_number(text, v);
    ASSERT_EQ(text, expected) << v;
  }
}

// A match with bodies created and registered through the same calls the server makes.
class PracticeMatch : public testing::Test {
 protected:
  int join(int unum, const char* team) {
    const int body = match.add_body();
    EXPECT_GE(body, 0);
    EXPECT_EQ(match.init(body, unum, team), InitResult::kAccepted);
    return body;
  }
  std::string message(int body) {
    std::string text;
    match.write_perceptors(body, text);
    return text;
  }
  void command(int body, const char* text) { match.apply(body, reader.read(text)); }

  Match match{MatchSettings{}};
  CommandReader reader;
};

TEST_F(PracticeMatch, FirstTeamPlaysLeftSecondRightThirdIsRefused) {
  const int a = join(2, "Korvale");
  const int b = join(5, "Other");
  const int c = match.add_body();
  EXPECT_EQ(match.init(c, 3, "Third"), InitResult::kThirdTeam);
  EXPECT_EQ(match.players()[a].team, Team::kLeft);
  EXPECT_EQ(match.players()[b].team, Team::kRight);
  EXPECT_EQ(match.players()[c].team, Team::kNone);
  EXPECT_EQ(match.init(a, 4, "Korvale"), InitResult::kAlreadyRegistered);
  EXPECT_EQ(match.team_name(Team::kRight), "Other");
}

TEST_F(PracticeMatch, NumberZeroOrTakenGetsTheLowestFreeOne) {
  const struct { int asked, given; } kCases[] = {{2, 2}, {2, 1}, {0, 3}, {-4, 4}, {12, 12}, {2, 5}};
  for (const auto& c : kCases) {
    const int body = join(c.asked, "Korvale");
    EXPECT_EQ(match.players()[body].unum, c.given) << "asked " << c.asked;
  }
  // The freed number of a player that left is given again.
  match.remove_body(match.find(Team::kLeft, 3));
  EXPECT_EQ(match.players()[join(0, "Korvale")].unum, 3);
}

TEST_F(PracticeMatch, ATeamHoldsElevenPlayers) {
  for (int i = 1; i <= 11; ++i) join(i, "Korvale");
  const int extra = match.add_body();
  EXPECT_EQ(match.init(extra, 12, "Korvale"), InitResult::kTeamFull);
  for (int i = 1; i <= 10; ++i) join(i, "Other");
  EXPECT_EQ(match.add_body(), -1);  // 22 bodies: the field is full
}

TEST_F(PracticeMatch, OnlyTheFirstGameStateAfterInitNamesNumberAndSide) {
  const int body = match.add_body();
  EXPECT_EQ(message(body).find("unum"), std::string::npos);
  ASSERT_EQ(match.init(body, 7, "Korvale"), InitResult::kAccepted);
  const std::string first = message(body);
  EXPECT_EQ(first.rfind("(time (now 0.00))(GS (unum 7) (team left) (sl 0) (sr 0) (t 0.00) "
                        "(pm BeforeKickOff))(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a ",
                        0),
            0u)
      << first;
  EXPECT_NE(first.find(" 9.81))(HJ (n hj1) (ax 0.00))(HJ (n hj2) (ax 0.00))(See "),
            std::string::npos);
  match.step();
  const std::string second = message(body);
  EXPECT_EQ(second.rfind("(time (now 0.02))(GS (sl 0) (sr 0) (t 0.00) (pm BeforeKickOff))", 0), 0u)
      << second;
  const int right = join(0, "Other");
  EXPECT_NE(message(right).find("(GS (unum 1) (team right) "), std::string::npos);
}

TEST_F(PracticeMatch, EachTeamSeesTheOtherUnderItsName) {
  const int left = join(2, "Korvale");
  const int right = join(2, "Other");
  // Face to face in the middle, each in its own team's frame.
  command(left, "(beam -1 0 0)");
  command(right, "(beam -1 0 0)");
  const std::string seen_by_left = message(left), seen_by_right = message(right);
  EXPECT_NE(seen_by_left.find("(P (team Other) (id 2) (head (pol 2."), std::string::npos)
      << seen_by_left;
  EXPECT_NE(seen_by_right.find("(P (team Korvale) (id 2) (head (pol 2."), std::string::npos)
      << seen_by_right;
  // Each sees the goal it attacks: the left team the right one, and the other way round.
  EXPECT_NE(seen_by_left.find("(G1R "), std::string::npos);
  EXPECT_EQ(seen_by_left.find("(G1L "), std::string::npos);
  EXPECT_NE(seen_by_right.find("(G1L "), std::string::npos);
  EXPECT_EQ(seen_by_right.find("(G1R "), std::string::npos);
}

// The names in a message, in order: "HJ hj1", "FRP rf", "See" and the top-level names.
std::vector<std::string> layout(const std::string& text) {
  sexp::PredicateList list;
  EXPECT_TRUE(sexp::Parser().Parse(text, list)) << text;
  std::vector<std::string> names;
  for (const sexp::Predicate& p : list) {
    std::string name(p.name);
    std::string n;
    if (sexp::GetValue(p.begin(), "n", n)) name += " " + n;
    names.push_back(name);
  }
  return names;
}

TEST_F(PracticeMatch, PerceptorsComeInTheServersOrderWithVisionEveryThirdCycle) {
  const int body = join(2, "Korvale");
  const std::vector<std::string> expected = {
      "time",    "GS",      "GYR torso", "ACC torso", "HJ hj1",  "HJ hj2",  "See",     "HJ raj1",
      "HJ raj2", "HJ raj3", "HJ raj4",   "HJ laj1",   "HJ laj2", "HJ laj3", "HJ laj4", "HJ rlj1",
      "HJ rlj2", "HJ rlj3", "HJ rlj4",   "HJ rlj5",   "FRP rf",  "HJ rlj6", "HJ llj1", "HJ llj2",
      "HJ llj3", "HJ llj4", "HJ llj5",   "FRP lf",    "HJ llj6"};
  EXPECT_EQ(layout(message(body)), expected);
  std::vector<std::string> blind = expected;
  blind.erase(blind.begin() + 6);
  for (int cycle = 1; cycle <= 6; ++cycle) {
    match.step();
    EXPECT_EQ(layout(message(body)), cycle % 3 == 0 ? expected : blind) << "cycle " << cycle;
  }
  // Joint angles in degrees with two decimals.
  command(body, "(he1 1.0)");
  match.step();
  EXPECT_NE(message(body).find("(HJ (n hj1) (ax 1.15))"), std::string::npos);
}

TEST_F(PracticeMatch, SpeedsStayInForceUntilTheNextCommand) {
  const int body = join(2, "Korvale");
  command(body, "(he1 -1)");
  for (int i = 0; i < 10; ++i) match.step();
  EXPECT_NEAR(match.players()[body].robot.angle(kHeadYaw), -0.2, 1e-9);
  command(body, "(he1 0)");
  for (int i = 0; i < 10; ++i) match.step();
  EXPECT_NEAR(match.players()[body].robot.angle(kHeadYaw), -0.2, 1e-9);
}

struct BeamCase {
  const char* what;
  const char* team;
  const char* command;
  double x, y, heading_deg;
};

const BeamCase kBeams[] = {
    {"a formation place", "Korvale", "(beam -8.1 1.3 0.0)", -8.1, 1.3, 0},
    {"the angle is read in degrees", "Korvale", "(beam -3 1 90)", -3, 1, 90},
    {"the player's radians are small degrees", "Korvale", "(beam -3 1 1.5708)", -3, 1, 1.5708},
    {"clamped into the own half", "Korvale", "(beam 4 9 0)", 0, 7, 0},
    {"clamped at the goal line", "Korvale", "(beam -12 -8 0)", -10.5, -7, 0},
    {"the right team beams in its mirrored frame", "Other", "(beam -3 1 0)", 3, -1, 180},
};

TEST_F(PracticeMatch, BeamsPlaceTheRobotInItsOwnHalf) {
  join(1, "Korvale");
  join(1, "Other");
  for (const BeamCase& c : kBeams) {
    SCOPED_TRACE(c.what);
    const int body =
        match.find(std::string_view(c.team) == "Other" ? Team::kRight : Team::kLeft, 1);
    command(body, c.command);
    const Robot& robot = match.players()[body].robot;
    EXPECT_NEAR(robot.x(), c.x, 1e-9);
    EXPECT_NEAR(robot.y(), c.y, 1e-9);
    EXPECT_NEAR(normalize_angle(robot.heading() - c.heading_deg * kRadPerDeg), 0, 1e-9);
    EXPECT_TRUE(match.players()[body].beams.back().accepted);
  }
}

TEST(PracticeWideField, BeamsAndWaitingPlacesFollowTheField) {
  MatchSettings settings;
  settings.field = {30, 20, 2.1f};
  Match match(settings);
  CommandReader reader;
  const int body = match.add_body();
  EXPECT_NEAR(match.players()[body].robot.y(), -10.5, 1e-9);
  match.init(body, 3, "Korvale");
  EXPECT_NEAR(match.players()[body].robot.y(), -9.5, 1e-9);
  const struct {
    const char* command;
    double x, y;
  } beams[] = {{"(beam -14 9 0)", -14, 9}, {"(beam -16 -12 0)", -15, -10}, {"(beam 1 0 0)", 0, 0}};
  for (const auto& b : beams) {
    SCOPED_TRACE(b.command);
    match.apply(body, reader.read(b.command));
    EXPECT_NEAR(match.players()[body].robot.x(), b.x, 1e-6);
    EXPECT_NEAR(match.players()[body].robot.y(), b.y, 1e-6);
  }
}

// Players connect and register in any interleaving, each getting its first message at once
// (and, registered, being seen in the first messages of the others): with noise on, the match
// from the start of the clock is the same whatever the interleaving was.
TEST(PracticeNoise, TheMatchDoesNotDependOnTheOrderPlayersConnectedIn) {
  MatchSettings settings;
  settings.noise = true;
  settings.seed = 5;
  std::string after_start[2];
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order == 0 ? "both connect, then both register" : "one registers first");
    Match match(settings);
    std::string text;
    const int left = match.add_body();
    match.write_perceptors(left, text);
    match.init(left, 1, "Korvale");
    const int a = match.add_body();
    match.write_perceptors(a, text);
    // Registered early, a right-side robot waits in view of the next one's first message.
    if (order == 1) match.init(a, 2, "Other");
    const int b = match.add_body();
    match.write_perceptors(b, text);
    if (order == 1) {
      EXPECT_NE(text.find("(P (team Other)"), std::string::npos) << text;
    }
    if (order == 0) match.init(a, 2, "Other");
    match.init(b, 3, "Korvale");
    match.start_clock();
    match.write_perceptors(b, after_start[order]);
  }
  EXPECT_NE(after_start[0].find("(P (team Other)"), std::string::npos) << after_start[0];
  EXPECT_EQ(after_start[0], after_start[1]);
}

TEST_F(PracticeMatch, BeamsAreRefusedInPlayAndBeforeRegistration) {
  const int unregistered = match.add_body();
  command(unregistered, "(beam -1 -1 0)");
  EXPECT_FALSE(match.players()[unregistered].beams.back().accepted);

  MatchSettings settings;
  settings.kickoff_at = 0.1;
  Match early(settings);
  const int body = early.add_body();
  ASSERT_EQ(early.init(body, 2, "Korvale"), InitResult::kAccepted);
  early.apply(body, reader.read("(beam -2 0 0)"));
  for (int i = 0; i < 5; ++i) early.step();  // kick-off
  ASSERT_EQ(early.referee().mode(), PlayMode::kKickOffLeft);
  early.apply(body, reader.read("(beam -5 3 0)"));
  const Player& player = early.players()[body];
  EXPECT_NEAR(player.robot.x(), -2, 1e-9);
  ASSERT_EQ(player.beams.size(), 2u);
  EXPECT_FALSE(player.beams[1].accepted);
  EXPECT_NEAR(player.beams[1].true_x, -2, 1e-9);  // where it stood when it asked
}

TEST_F(PracticeMatch, NoiseMovesBeamsByUpToAServersAmount) {
  MatchSettings settings;
  settings.noise = true;
  settings.seed = 5;
  Match noisy(settings);
  const int body = noisy.add_body();
  ASSERT_EQ(noisy.init(body, 2, "Korvale"), InitResult::kAccepted);
  noisy.apply(body, reader.read("(beam -4 2 0)"));
  const Robot& robot = noisy.players()[body].robot;
  EXPECT_LE(std::fabs(robot.x() + 4), 0.05);
  EXPECT_LE(std::fabs(robot.y() - 2), 0.05);
  EXPECT_LE(std::fabs(robot.heading()), 10 * kRadPerDeg + 1e-9);
  EXPECT_NE(robot.x(), -4);
}

// Players connect in whatever order their processes come up: with noise on, a match must not
// depend on it (the same seed, the same match).
TEST(PracticeNoisyMatch, MessagesDoNotDependOnTheOrderInWhichRobotsConnected) {
  struct Joining {
    int unum;
    const char* team;
    const char* beam;
  };
  const Joining players[] = {{2, "Korvale", "(beam -1 0 0)"},
                             {3, "Korvale", "(beam -2 1 0)"},
                             {2, "Other", "(beam -1 0.5 0)"}};
  CommandReader reader;
  // As the server does it: a robot gets its first message as it connects, before the clock
  // runs, and registers with its answer (in the order given: what a first message shows, and
  // so the noise it draws, depends on who registered before); then the clock starts.
  auto play = [&](const std::vector<int>& connection_order) {
    MatchSettings settings;
    settings.noise = true;
    settings.seed = 7;
    Match match(settings);
    std::vector<int> body(3);
    std::string first;
    for (int i : connection_order) {
      body[i] = match.add_body();
      match.write_perceptors(body[i], first);
      EXPECT_EQ(match.init(body[i], players[i].unum, players[i].team), InitResult::kAccepted);
    }
    match.start_clock();
    std::vector<std::string> messages;
    for (int cycle = 0; cycle < 3; ++cycle) {
      for (int i = 0; i < 3; ++i) {
        std::string text;
        match.write_perceptors(body[i], text);
        messages.push_back(text);
      }
      for (int i = 0; i < 3; ++i)
        match.apply(body[i], reader.read(cycle == 0 ? players[i].beam : ""));
      match.step();
    }
    return messages;
  };
  const std::vector<std::string> in_order = play({0, 1, 2});
  const std::vector<std::string> reversed = play({1, 0, 2});
  ASSERT_EQ(in_order.size(), reversed.size());
  for (size_t i = 0; i < in_order.size(); ++i)
    EXPECT_EQ(in_order[i], reversed[i]) << "message " << i;
  EXPECT_NE(in_order.front().find("(P (team Other) (id 2) (head"), std::string::npos);
}

}  // namespace
}  // namespace practice
