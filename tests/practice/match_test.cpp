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

struct SceneCase {
  const char* message;
  int type;      // the robot type asked for
  bool refused;  // a nao_hetero.rsg scene without a robot type of 0 … 4
};

const SceneCase kSceneCases[] = {
    {"(scene rsg/agent/nao/nao.rsg)", 0, false},
    {"(scene rsg/agent/nao/nao_hetero.rsg 0)", 0, false},
    {"(scene rsg/agent/nao/nao_hetero.rsg 1)", 1, false},
    {"(scene rsg/agent/nao/nao_hetero.rsg 2)", 2, false},
    {"(scene rsg/agent/nao/nao_hetero.rsg 3)", 3, false},
    {"(scene rsg/agent/nao/nao_hetero.rsg 4)", 4, false},
    {"(scene rsg/agent/nao/nao_hetero.rsg 5)", 0, true},
    {"(scene rsg/agent/nao/nao_hetero.rsg -1)", 0, true},
    {"(scene rsg/agent/nao/nao_hetero.rsg 2.5)", 0, true},
    {"(scene rsg/agent/nao/nao_hetero.rsg two)", 0, true},
    {"(scene rsg/agent/nao/nao_hetero.rsg (2))", 0, true},
    {"(scene rsg/agent/nao/nao_hetero.rsg)", 0, true},
};

TEST(PracticeCommands, ReadsTheRobotTypeOfAScene) {
  CommandReader reader;
  for (const SceneCase& c : kSceneCases) {
    SCOPED_TRACE(c.message);
    const Commands commands = reader.read(c.message);
    EXPECT_TRUE(commands.scene);
    EXPECT_EQ(commands.scene_type, c.type);
    EXPECT_EQ(!commands.scene_error.empty(), c.refused) << commands.scene_error;
    EXPECT_EQ(commands.problems, 0);
  }
  EXPECT_EQ(reader.read("(scene rsg/agent/nao/nao_hetero.rsg 7)").scene_error,
            "rsg/agent/nao/nao_hetero.rsg 7: no such robot type (robot types 0 to 4)");
  // The toe effectors are known to a robot with toes only.
  const Commands toes = reader.read("(lle7 1.5)(rle7 -2)", true);
  EXPECT_EQ(toes.problems, 0);
  EXPECT_TRUE(toes.has_speed[kLToe]);
  EXPECT_EQ(toes.speed[kLToe], 1.5);
  EXPECT_EQ(toes.speed[kRToe], -2);
  const Commands no_toes = reader.read("(lle7 1.5)(rle7 -2)");
  EXPECT_EQ(no_toes.problems, 2);
  EXPECT_FALSE(no_toes.has_speed[kLToe]);
  EXPECT_EQ(reader.read("(lle8 1)", true).problems, 1);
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

TEST_F(PracticeMatch, TypeFoursMessagesReportItsToes) {
  const int body = match.add_body(4);
  ASSERT_EQ(match.init(body, 2, "Korvale"), InitResult::kAccepted);
  // Each toe's HJ right after its ankle roll; its FRP after its foot's while it carries weight
  // (standing straight, the centre of mass lies over the front of the feet).
  const std::vector<std::string> expected = {
      "time",    "GS",      "GYR torso", "ACC torso", "HJ hj1",  "HJ hj2",  "See",
      "HJ raj1", "HJ raj2", "HJ raj3",   "HJ raj4",   "HJ laj1", "HJ laj2", "HJ laj3",
      "HJ laj4", "HJ rlj1", "HJ rlj2",   "HJ rlj3",   "HJ rlj4", "HJ rlj5", "FRP rf",
      "FRP rf1", "HJ rlj6", "HJ rlj7",   "HJ llj1",   "HJ llj2", "HJ llj3", "HJ llj4",
      "HJ llj5", "FRP lf",  "FRP lf1",   "HJ llj6",   "HJ llj7"};
  EXPECT_EQ(layout(message(body)), expected);
  // Commanded, the toes bend and stay where the commands stop them; off the ground (here the left
  // one, bent 11°, its front 7 mm up) a toe carries nothing, a little bent (2°) it still does.
  match.apply(body, reader.read("(lle7 1)(rle7 0.2)", true));
  for (int i = 0; i < 10; ++i) match.step();
  match.apply(body, reader.read("(lle7 0)(rle7 0)", true));
  for (int i = 0; i < 11; ++i) match.step();
  const std::string bent = message(body);
  EXPECT_NE(bent.find("(HJ (n rlj6) (ax 0.00))(HJ (n rlj7) (ax 2.29))(HJ (n llj1)"),
            std::string::npos)
      << bent;
  EXPECT_NE(bent.find("(HJ (n llj6) (ax 0.00))(HJ (n llj7) (ax 11.46))"), std::string::npos)
      << bent;
  std::vector<std::string> lifted;
  for (const std::string& name : expected) {
    if (name != "FRP lf1") lifted.push_back(name);
  }
  EXPECT_EQ(layout(bent), lifted);
  // A robot without toes reports none and does not know their effectors.
  const int plain = join(3, "Korvale");
  const std::string text = message(plain);
  EXPECT_EQ(text.find("lj7"), std::string::npos);
  EXPECT_EQ(text.find("rf1"), std::string::npos);
  EXPECT_EQ(reader.read("(lle7 1)").problems, 1);
}

TEST_F(PracticeMatch, EachRobotTypeKeepsItsBodyAndIsSeenWithIt) {
  const int tall = match.add_body(3);
  ASSERT_EQ(match.init(tall, 2, "Korvale"), InitResult::kAccepted);
  const int plain = join(3, "Korvale");
  EXPECT_EQ(match.players()[tall].robot.type(), 3);
  EXPECT_EQ(match.players()[plain].robot.type(), 0);
  // Straight legs: the type-3 body stands its longer legs higher, on feet further apart.
  const Robot& t = match.players()[tall].robot;
  const Robot& p = match.players()[plain].robot;
  EXPECT_NEAR(t.torso().t.z - p.torso().t.z, 0.147868424 + 0.127868424 - 0.22, 1e-9);
  EXPECT_NEAR(t.foot_body(kLeft).y - t.foot_body(kRight).y, 2 * 0.072954143, 1e-9);
  EXPECT_NEAR(p.foot_body(kLeft).y - p.foot_body(kRight).y, 0.11, 1e-9);
  // Type 2's ankles turn faster in pitch, slower in roll.
  const int quick = match.add_body(2);
  ASSERT_EQ(match.init(quick, 4, "Korvale"), InitResult::kAccepted);
  command(quick, "(rle5 20)(lle6 -20)(lle3 20)");
  match.step();
  const std::string text = message(quick);
  EXPECT_NE(text.find("(HJ (n rlj5) (ax 10.09))"), std::string::npos) << text;  // 8.80667 rad/s
  EXPECT_NE(text.find("(HJ (n llj6) (ax -3.98))"), std::string::npos) << text;  // 3.47234 rad/s
  EXPECT_NE(text.find("(HJ (n llj3) (ax 7.04))"), std::string::npos) << text;   // 6.14 rad/s
}

// Registrations in one team under a stock server's limits: at most 7 robots of one type, at most
// 9 in the two most used types together. Each character a robot: its type, and what its init
// gets: accepted, refused for its type ('1') or for two types together ('2').
struct TypeLimitCase {
  const char* what;
  const char* types;
  const char* results;
};

const TypeLimitCase kTypeLimitCases[] = {
    {"eight robots of type 0: the eighth is refused", "00000000", "aaaaaaa1"},
    {"seven of type 0, two of type 1, a third of type 1 refused", "0000000111", "aaaaaaaaa2"},
    {"seven of type 0 refuse a third type-1 robot, not a type-2 one", "00000001112", "aaaaaaaaa2a"},
    {"a legal eleven of all five types", "00001112234", "aaaaaaaaaaa"},
    {"seven of type 4 and two of type 2 take a type 3, not a third type 2", "444444422322",
     "aaaaaaaaaa22"},
    {"five and four of two types, then neither of them", "000001111102", "aaaaaaaaa22a"},
    {"three types of three and two others", "00011122234", "aaaaaaaaaaa"},
};

TEST(PracticeTypeLimits, RobotsPastAStockServersLimitsAreRefused) {
  for (const TypeLimitCase& c : kTypeLimitCases) {
    SCOPED_TRACE(c.what);
    MatchSettings settings;
    settings.type_limits = true;
    Match match(settings);
    std::string results;
    for (const char* t = c.types; *t; ++t) {
      const int body = match.add_body(*t - '0');
      ASSERT_GE(body, 0);
      const InitResult result = match.init(body, int(t - c.types) + 1, "Korvale");
      results += result == InitResult::kAccepted            ? 'a'
                 : result == InitResult::kTooManyOfType     ? '1'
                 : result == InitResult::kTooManyOfTwoTypes ? '2'
                                                            : '?';
      const Player& player = match.players()[body];
      EXPECT_EQ(player.team == Team::kNone, result != InitResult::kAccepted);
    }
    EXPECT_EQ(results, c.results);
  }
}

TEST(PracticeTypeLimits, WithoutTheOptionAnyMixIsAccepted) {
  for (const char* types : {"00000000000", "0000000111", "44444444444"}) {
    SCOPED_TRACE(types);
    Match match{MatchSettings{}};
    for (const char* t = types; *t; ++t) {
      EXPECT_EQ(match.init(match.add_body(*t - '0'), 0, "Korvale"), InitResult::kAccepted);
    }
  }
}

TEST(PracticeTypeLimits, ARefusedRobotKeepsItsBodyAndItsMessagesButNoTeam) {
  MatchSettings settings;
  settings.type_limits = true;
  Match match(settings);
  std::string text;
  for (int unum = 1; unum <= 7; ++unum) {
    ASSERT_EQ(match.init(match.add_body(), unum, "Korvale"), InitResult::kAccepted);
  }
  // The limits count per team: the other team has its own seven.
  for (int unum = 1; unum <= 7; ++unum) {
    ASSERT_EQ(match.init(match.add_body(), unum, "Rivals"), InitResult::kAccepted);
  }
  const int refused = match.add_body();
  ASSERT_EQ(match.init(refused, 8, "Korvale"), InitResult::kTooManyOfType);
  const Player& player = match.players()[refused];
  EXPECT_EQ(player.team, Team::kNone);
  EXPECT_EQ(player.unum, 0);
  EXPECT_TRUE(player.present);
  EXPECT_EQ(match.find(Team::kLeft, 8), -1);
  // Beside the field, where unregistered robots wait, with messages that never name it.
  EXPECT_NEAR(player.robot.y(), -7.5, 1e-9);
  for (int cycle = 0; cycle < 4; ++cycle) {
    match.write_perceptors(refused, text);
    const std::string game_state = text.substr(0, text.find("(GYR"));
    EXPECT_EQ(game_state.find("(unum"), std::string::npos) << text;
    EXPECT_EQ(game_state.find("(team"), std::string::npos) << text;
    EXPECT_NE(text.find("(HJ (n llj6)"), std::string::npos) << text;
    match.step();
  }
  // Others do not see it; a robot of another type still joins.
  EXPECT_EQ(match.init(match.add_body(1), 8, "Korvale"), InitResult::kAccepted);
  EXPECT_EQ(match.find(Team::kLeft, 8), int(match.players().size()) - 1);
  // A later init is judged afresh: once a type-0 robot has left, it is accepted.
  EXPECT_EQ(match.init(refused, 9, "Korvale"), InitResult::kTooManyOfType);
  match.remove_body(match.find(Team::kLeft, 1));
  EXPECT_EQ(match.init(refused, 9, "Korvale"), InitResult::kAccepted);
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
