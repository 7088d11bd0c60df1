#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "agent/nao_behavior.h"

namespace {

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
