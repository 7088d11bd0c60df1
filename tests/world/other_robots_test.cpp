// The other robots in the world model: sightings from See reports placed on the field and tracked
// with their age, and team-mates' reports heard, a hostile heard message dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "agent/nao_behavior.h"
#include "sexp/predicate.h"
#include "world/team_message.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kCameraHeight = 0.54;

// The robot stands at (x, y), its camera looking along `head` (field frame, radians).
struct Pose {
  double x, y, head;
};

// "(pol D H V)" of a point seen from the camera of `pose`.
std::string Pol(const Pose& pose, double x, double y, double z) {
  const double dx = x - pose.x, dy = y - pose.y, dz = z - kCameraHeight;
  const double ground = std::hypot(dx, dy);
  double bearing = std::atan2(dy, dx) - pose.head;
  bearing = std::remainder(bearing, 2 * kPi);
  char text[96];
  std::snprintf(text, sizeof text, "(pol %.2f %.2f %.2f)", std::hypot(ground, dz),
                bearing * 180 / kPi, std::atan2(dz, ground) * 180 / kPi);
  return text;
}

// A P of a standing robot (head 0.5 m high) or one lying (head 0.1 m), its feet on the ground.
std::string Robot(const Pose& seen_from, const char* team, int id, double x, double y,
                  bool lying = false, bool with_head = true) {
  std::string p = std::string("(P (team ") + team + ") (id " + std::to_string(id) + ")";
  if (with_head) p += " (head " + Pol(seen_from, x, y, lying ? 0.1 : 0.5) + ")";
  p += " (rfoot " + Pol(seen_from, x, y - 0.05, 0) + ")";
  p += " (lfoot " + Pol(seen_from, x, y + 0.05, 0) + ")";
  return p + ")";
}

class OtherRobots : public ::testing::Test {
 protected:
  void SetUp() override {
    Tunables tunables;
    tunables.behaviour.team_play = 1;
    agent = std::make_unique<NaoBehavior>(tunables);
    agent->Init(2, 0, 0);
    myTeamName = "Korvale";
    Place({0, 0, 0});
  }
  void TearDown() override { myTeamName = "Korvale"; }

  // The last fix and the head's heading, as localisation would leave them.
  void Place(const Pose& pose) {
    agent->info_status.fix_cycle = agent->cycle;
    agent->info_status.fix_x = static_cast<float>(pose.x);
    agent->info_status.fix_y = static_cast<float>(pose.y);
    agent->head_orientation = static_cast<float>(pose.head);
  }

  // One cycle with this See report.
  void See(const std::string& objects) {
    ++agent->cycle;
    agent->InitVisionSense();
    sexp::PredicateList list;
    ASSERT_TRUE(parser.Parse("(See " + objects + ")", list));
    for (const sexp::Predicate& p : list) agent->FillRobotViews(p);
    agent->LocateRobots();
  }

  // One cycle in which this text is heard; false when it does not parse at all.
  bool Hear(const std::string& text) {
    ++agent->cycle;
    sexp::PredicateList list;
    if (!parser.Parse(text, list)) return false;
    for (const sexp::Predicate& p : list) agent->HearTeamMate(p);
    return true;
  }

  std::unique_ptr<NaoBehavior> agent;
  sexp::Parser parser;
};

struct SightingCase {
  const char* what;
  Pose from;
  const char* team;
  int id;
  double x, y;
  bool lying;
  bool with_head;
  bool team_mate;  // tracked as a team-mate, otherwise as an opponent
  bool down;
};

const SightingCase kSightings[] = {
    {"a team-mate ahead", {0, 0, 0}, "Korvale", 3, 2.0, 0.5, false, true, true, false},
    {"an opponent to the left", {0, 0, 0}, "Rivals", 4, 1.0, 3.0, false, true, false, false},
    {"a team-mate lying", {0, 0, 0}, "Korvale", 5, 1.5, -0.5, true, true, true, true},
    {"an opponent lying", {0, 0, 0}, "Rivals", 9, 4.0, 0.0, true, true, false, true},
    {"seen from elsewhere, looking back",
     {3, 2, kPi},
     "Rivals",
     7,
     -1.0,
     1.0,
     false,
     true,
     false,
     false},
    {"feet only: standing taken", {0, 0, 0}, "Korvale", 6, 2.5, 1.0, false, false, true, false},
};

TEST_F(OtherRobots, SightingsArePlacedOnTheFieldByTeamAndPosture) {
  for (const SightingCase& c : kSightings) {
    SCOPED_TRACE(c.what);
    Place(c.from);
    See(Robot(c.from, c.team, c.id, c.x, c.y, c.lying, c.with_head));
    const TrackedRobot& r =
        c.team_mate ? agent->robots.TeamMate(c.id) : agent->robots.Opponent(c.id);
    ASSERT_TRUE(r.known);
    EXPECT_NEAR(r.x, c.x, 0.05);
    EXPECT_NEAR(r.y, c.y, 0.05);
    EXPECT_EQ(r.down, c.down);
    EXPECT_EQ(RobotTracker::Age(r, agent->cycle), 0);
    EXPECT_FALSE((c.team_mate ? agent->robots.Opponent(c.id) : agent->robots.TeamMate(c.id)).known);
  }
}

TEST_F(OtherRobots, OwnArmsAreNotAnotherRobot) {
  const Pose at{0, 0, 0};
  See("(P (team Korvale) (id 2) (rlowerarm " + Pol(at, 0.1, -0.1, 0.3) + ") (llowerarm " +
      Pol(at, 0.1, 0.1, 0.3) + "))");
  EXPECT_FALSE(agent->robots.TeamMate(2).known);
}

// Seen, then out of view for a while (its place kept, its age growing), then seen where it
// has moved to.
TEST_F(OtherRobots, AnUnseenRobotAgesAndAMovedOneIsFollowed) {
  const Pose at{0, 0, 0};
  See(Robot(at, "Rivals", 4, 3.0, 0.0));
  for (int i = 0; i < 10; ++i) See("(B " + Pol(at, 1, 0, 0.04) + ")");
  const TrackedRobot& r = agent->robots.Opponent(4);
  EXPECT_EQ(RobotTracker::Age(r, agent->cycle), 10);
  EXPECT_NEAR(r.x, 3.0, 0.05);
  See(Robot(at, "Rivals", 4, 2.0, 1.0));
  EXPECT_EQ(RobotTracker::Age(r, agent->cycle), 0);
  EXPECT_NEAR(r.x, 2.0, 0.05);
  EXPECT_NEAR(r.y, 1.0, 0.05);
  EXPECT_GT(RobotTracker::Age(agent->robots.Opponent(5), agent->cycle), 1000);
}

TEST_F(OtherRobots, AReportHeardFromATeamMateIsKept) {
  const TeamReport said{5, 1.25f, -3.5f, 1.0f, true, 7.5f};
  for (const std::string form : {"(hear Korvale 12.30 -45.00 ", "(hear 12.30 -45.00 "}) {
    SCOPED_TRACE(form);
    agent->robots.Clear();
    ASSERT_TRUE(Hear(form + EncodeTeamReport(said, "Korvale") + ")"));
    const TrackedRobot& r = agent->robots.TeamMate(5);
    ASSERT_TRUE(r.known && r.heard);
    EXPECT_NEAR(r.x, 1.25, 0.01);
    EXPECT_NEAR(r.y, -3.5, 0.01);
    EXPECT_TRUE(r.down);
    EXPECT_NEAR(r.reach_time, 7.5, 0.05);
  }
}

// Nothing of these reaches the world model, and nothing breaks.
TEST_F(OtherRobots, HostileHeardMessagesAreDropped) {
  const std::string good = EncodeTeamReport({5, 1, 1, 0, false, 3}, "Korvale");
  const std::string rivals = EncodeTeamReport({5, 1, 1, 0, false, 3}, "Rivals");
  std::string tampered = good;
  tampered[4] = tampered[4] == 'a' ? 'b' : 'a';
  const std::string kHostile[] = {
      "(hear Rivals 1.0 20 " + rivals + ")",           // the other team, named
      "(hear 1.0 20 " + rivals + ")",                  // the other team, by its tag
      "(hear Rivals 1.0 20 " + good + ")",             // our message, said by the other team
      "(hear Korvale 1.0 self " + good + ")",          // its own
      "(hear Korvale 1.0 20 " + tampered + ")",        // a digit changed
      "(hear Korvale 1.0 20 " + good + "x)",           // too long
      "(hear Korvale 1.0 20 " + good.substr(1) + ")",  // too short
      "(hear Korvale 1.0 20 " + std::string(5000, 'z') + ")",
      "(hear Korvale 1.0 20 (" + good + "))",  // a list
      "(hear Korvale 1.0 20 " + good + " more)",
      "(hear Korvale 1.0)",
      "(hear)",
      "(hear Korvale 1.0 20 ab!cd)",
      "(hear Korvale 1.0 20 " + good.substr(0, 2) + "\x01" + good.substr(3) + ")",
  };
  for (const std::string& text : kHostile) {
    SCOPED_TRACE(text.substr(0, 60));
    agent->robots.Clear();
    Hear(text);
    for (int n = 1; n <= RobotTracker::kMaxNumber; ++n)
      EXPECT_FALSE(agent->robots.TeamMate(n).known);
  }
}

TEST_F(OtherRobots, ARobotSaysItsReportInItsTurnOnly) {
  agent->self_x = 2;
  agent->self_y = -1;
  agent->server_time = 0.02 * 22 * 40 + 0.02 * 2;  // robot 2's turn
  const std::string said = agent->TeamSay();
  ASSERT_EQ(said.rfind("(say ", 0), 0u);
  const std::string message = said.substr(5, said.size() - 6);
  EXPECT_LE(message.size(), kSayLimit);
  const auto report = DecodeTeamReport(message, "Korvale");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->number, 2);
  EXPECT_NEAR(report->x, 2, 0.01);
  agent->server_time += 0.02;
  EXPECT_EQ(agent->TeamSay(), "");
}

}  // namespace
