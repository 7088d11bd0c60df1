#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "agent/nao_behavior.h"

namespace {

constexpr float kHalfTurn = 3.14159265f;

class FormationTest : public ::testing::Test {
 protected:
  std::unique_ptr<NaoBehavior> agent = std::make_unique<NaoBehavior>();

  std::string Beam() {
    std::ostringstream out;
    agent->InitialBeamPosition(out);
    return out.str();
  }
};

TEST_F(FormationTest, BeamsToTheFormationPlace) {
  const struct {
    int unum;
    const char* beam;
    float x, y;
    bool goalkeeper, striker, midfield;
  } kCases[] = {
      {1, "(beam -10.5 0.0 0.0)", -10.5f, 0, true, false, false},
      {2, "(beam -0.4 0.0 0.0)", -0.4f, 0, false, true, false},
      {3, "(beam -3.0 1.8 0.0)", -3, 1.75f, false, true, false},
      {4, "(beam -5.0 -0.7 0.0)", -5, -0.7f, false, false, true},
      {5, "(beam -3.5 -1.8 0.0)", -3.5f, -1.75f, false, true, false},  // the tie goes to even
      {6, "(beam -8.1 1.3 0.0)", -8.076923f, 1.2727273f, false, false, false},
      {7, "(beam -8.1 0.0 0.0)", -8.076923f, 0, false, false, false},
      {8, "(beam -8.1 -1.3 0.0)", -8.076923f, -1.2727273f, false, false, false},
      {9, "(beam -6.6 0.7 0.0)", -6.5625f, 0.7f, false, false, true},
      {10, "(beam -6.5 -1.0 0.0)", -6.5f, -1, false, false, false},
      {11, "(beam -4.0 0.0 0.0)", -4, 0, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "uniform number " << c.unum);
    agent = std::make_unique<NaoBehavior>();
    agent->player_number = c.unum;
    agent->cycle = 17;
    agent->body_orientation = 1.2f;
    agent->self_orientation = 1.2f;

    EXPECT_EQ(Beam(), c.beam);
    EXPECT_TRUE(agent->beam_done);
    // The world model believes the unrounded place at once.
    EXPECT_EQ(agent->info_status.fix_x, c.x);
    EXPECT_EQ(agent->info_status.fix_y, c.y);
    EXPECT_EQ(agent->info_status.fix_cycle, 17);
    EXPECT_EQ(agent->self_x, c.x);
    EXPECT_EQ(agent->self_y, c.y);
    EXPECT_EQ(agent->self_orientation, 0);
    EXPECT_EQ(agent->body_orientation, 0);
    EXPECT_EQ(agent->is_goalkeeper, c.goalkeeper);
    EXPECT_EQ(agent->is_striker, c.striker);
    EXPECT_EQ(agent->is_midfield, c.midfield);
    EXPECT_EQ(agent->formation_pos[c.unum - 1][0], c.x);
    EXPECT_EQ(agent->formation_pos[c.unum - 1][1], c.y);
  }
}

// The beam is in the team's own frame; the belief in the field frame, where a right team's own
// goal lies at positive x and it faces -x. On a wider field the places spread with it.
TEST_F(FormationTest, RightTeamsAndOtherFieldsBeamInTheirOwnFrame) {
  const FieldSize wide{30, 20, 2.1f};
  const struct {
    const char* what;
    int unum, side;
    FieldSize field;
    const char* beam;
    float x, y, heading;
  } kCases[] = {
      {"right goalkeeper", 1, 1, {}, "(beam -10.5 0.0 0.0)", 10.5f, 0, kHalfTurn},
      {"right defender", 6, 1, {}, "(beam -8.1 1.3 0.0)", 8.076923f, -1.2727273f, kHalfTurn},
      {"right kick-off striker", 2, 1, {}, "(beam -0.4 0.0 0.0)", 0.4f, 0, kHalfTurn},
      {"goalkeeper on the wide field", 1, 0, wide, "(beam -15.0 0.0 0.0)", -15, 0, 0},
      {"defender on the wide field", 6, 0, wide, "(beam -11.5 1.8 0.0)", -8.076923f * 30 / 21,
       1.2727273f * 20 / 14, 0},
      {"the kick-off striker stays behind the ball", 2, 0, wide, "(beam -0.4 0.0 0.0)", -0.4f, 0,
       0},
      {"right midfielder on the wide field", 4, 1, wide, "(beam -7.1 -1.0 0.0)", 5.0f * 30 / 21,
       0.7f * 20 / 14, kHalfTurn},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    agent = std::make_unique<NaoBehavior>();
    agent->SetField(c.field);
    agent->player_number = c.unum;
    agent->side_number = c.side;
    EXPECT_EQ(Beam(), c.beam);
    EXPECT_FLOAT_EQ(agent->self_x, c.x);
    EXPECT_FLOAT_EQ(agent->self_y, c.y);
    EXPECT_FLOAT_EQ(agent->info_status.fix_x, c.x);
    // Half a turn either way.
    EXPECT_NEAR(std::remainder(agent->self_orientation - c.heading, 2 * kHalfTurn), 0, 1e-6);
    EXPECT_NEAR(std::remainder(agent->body_orientation - c.heading, 2 * kHalfTurn), 0, 1e-6);
  }
}

TEST_F(FormationTest, PlacesAreTheNearestFloats) {
  agent->player_number = 6;
  Beam();
  EXPECT_EQ(agent->formation_pos[5][0], static_cast<float>(-105.0 / 13));
  EXPECT_EQ(agent->formation_pos[5][1], static_cast<float>(14.0 / 11));
  EXPECT_EQ(agent->formation_pos[7][1], static_cast<float>(-14.0 / 11));
}

TEST_F(FormationTest, BeamsOncePerPlacementPhase) {
  agent->player_number = 4;
  ASSERT_EQ(Beam(), "(beam -5.0 -0.7 0.0)");

  agent->self_x = 3;  // as if a fix had been made since
  agent->info_status.fix_x = 3;
  EXPECT_EQ(Beam(), "");
  EXPECT_EQ(agent->self_x, 3);
  EXPECT_EQ(agent->info_status.fix_x, 3);

  agent->beam_done = false;  // the next placement phase
  EXPECT_EQ(Beam(), "(beam -5.0 -0.7 0.0)");
  EXPECT_EQ(agent->self_x, -5);
  EXPECT_TRUE(agent->is_midfield);
  EXPECT_FALSE(agent->is_striker);
}

// No formation place: the beam carries what the world model believes, and nothing changes.
TEST_F(FormationTest, UniformNumberOutsideTheTeamBeamsToTheBelief) {
  for (int unum : {0, 12, -1}) {
    SCOPED_TRACE(testing::Message() << "uniform number " << unum);
    agent = std::make_unique<NaoBehavior>();
    agent->player_number = unum;
    agent->cycle = 40;
    agent->info_status = NaoBehavior::InformationStatus_t{33, 2.34f, -1.26f};
    agent->body_orientation = 0.5f;
    agent->self_x = 2.3f;

    EXPECT_EQ(Beam(), "(beam 2.3 -1.3 0.5)");
    EXPECT_EQ(agent->info_status.fix_cycle, 33);
    EXPECT_EQ(agent->self_x, 2.3f);
    EXPECT_FALSE(agent->is_goalkeeper || agent->is_striker || agent->is_midfield);
    EXPECT_EQ(agent->formation_pos[0][0], -10.5f);  // the table is still written
  }
  // A right team's belief is in the field frame: the beam turns it into the team's own.
  agent = std::make_unique<NaoBehavior>();
  agent->player_number = 12;
  agent->side_number = 1;
  agent->info_status = NaoBehavior::InformationStatus_t{33, 2.34f, -1.26f};
  agent->body_orientation = 3.0f;
  EXPECT_EQ(Beam(), "(beam -2.3 1.3 -0.1)");
}

// What `action` writes to standard error (descriptor 2, where the motion loader logs).
std::string StderrOf(const std::function<void()>& action) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  action();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
  std::fclose(capture);
  return text;
}

bool Mentions(const std::string& log, const char* set) {
  for (const char* n : {"01", "02", "03", "04"}) {
    const std::string path = std::string(set) + "/stand2_to_shoot_" + n + "_and_stand2.dat";
    if (log.find(path) == std::string::npos) return false;
  }
  return true;
}

// In a child process: the shoot sets load once per process, and each child starts afresh.
// Exits 0 when the first beam of `unum` logs exactly the expected shoot set and a second
// placement phase loads nothing more.
[[noreturn]] void CheckShootSet(int unum, bool custom, bool custom_acc) {
  auto agent = std::make_unique<NaoBehavior>();
  agent->Init(unum, 0, 0);
  std::ostringstream out;
  const std::string first = StderrOf([&] { agent->InitialBeamPosition(out); });
  agent->beam_done = false;
  const std::string second = StderrOf([&] { agent->InitialBeamPosition(out); });
  const bool ok = Mentions(first, "dataCustom") == custom &&
                  Mentions(first, "dataCustomAcc") == custom_acc &&
                  (custom || custom_acc || first.find("dataCustom") == std::string::npos) &&
                  second.find("dataCustom") == std::string::npos;
  std::fprintf(stderr, "first beam logged:\n%s\nsecond beam logged:\n%s\n", first.c_str(),
               second.c_str());
  std::exit(ok ? 0 : 1);
}

TEST(FormationDeathTest, GoalkeeperLoadsTheCustomShootSet) {
  EXPECT_EXIT(CheckShootSet(1, true, false), testing::ExitedWithCode(0), "");
}

TEST(FormationDeathTest, NumberTwoLoadsTheAccShootSet) {
  EXPECT_EXIT(CheckShootSet(2, false, true), testing::ExitedWithCode(0), "");
}

TEST(FormationDeathTest, OtherPlayersLoadTheCustomShootSet) {
  EXPECT_EXIT(CheckShootSet(9, true, false), testing::ExitedWithCode(0), "");
}

TEST(FormationDeathTest, NoShootSetOutsideTheTeam) {
  EXPECT_EXIT(CheckShootSet(12, false, false), testing::ExitedWithCode(0), "");
}

}  // namespace
