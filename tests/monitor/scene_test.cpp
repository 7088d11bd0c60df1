// Reading the monitor stream: a recorded real stream (one robot, kick-off at 1.84 s) and small
// hand-made scenes whose transforms have known results.
#include "monitor/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "monitor/json_line.h"

namespace {

using monitor::Robot;
using monitor::Scene;
using monitor::Team;

// Blank lines are dropped, so with none between frames, entry i is line i + 1 of the recording. If
// the file can't be opened the result is empty, and the callers then fail through at() or their
// size check instead of indexing past the end.
std::vector<std::string> SampleFrames() {
  std::ifstream file(VANDREL_SOURCE_DIR "/tests/monitor/data/monitor-sample.txt");
  std::vector<std::string> frames;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) frames.push_back(line);
  }
  return frames;
}

// The ASSERT in here returns only from this helper, so a test goes on after a refused frame and
// its later checks fail as well. The error text has to stay empty on success, and a failure prints
// just the first 200 characters because a full scene is long.
void ApplyOk(Scene& scene, const std::string& frame) {
  std::string error;
  ASSERT_TRUE(scene.Apply(frame, error)) << error << "\n" << frame.substr(0, 200);
  EXPECT_EQ(error, "");
}

// The first recorded frame has to be a full scene that also carries the field and the play mode
// names; later frames refer to those names by index.
TEST(MonitorSample, FirstFrameGivesTheEnvironment) {
  Scene scene;
  ApplyOk(scene, SampleFrames().at(0));
  const monitor::Environment& env = scene.environment();
  EXPECT_EQ(env.field_length, 21);
  EXPECT_EQ(env.field_width, 14);
  ASSERT_TRUE(env.goal_width.has_value());
  EXPECT_EQ(*env.goal_width, 2);
  // The size is asserted before front(), [3] and back() are used, since indexing a shorter list
  // would be undefined.
  ASSERT_EQ(env.play_modes.size(), 21u);
  EXPECT_EQ(env.play_modes.front(), "BeforeKickOff");
  EXPECT_EQ(env.play_modes[3], "PlayOn");
  EXPECT_EQ(env.play_modes.back(), "pass_right");
  EXPECT_EQ(scene.play_mode_name(), "BeforeKickOff");
  EXPECT_EQ(scene.game().team_left, "Korvale");
  EXPECT_EQ(scene.game().half, 1);
}

// Figures composed independently from the recorded transforms, frame by frame.
TEST(MonitorSample, GroundTruthAfterEachFrame) {
  // A row holds the state after frames 1 up to `frame` have been applied, not the content of that
  // one frame. Frame 20, for example, still shows the torso pose of frame 18, while time and ball
  // have moved on.
  struct {
    size_t frame;  // 1-based line of the sample
    double time;
    const char* play_mode;
    double ball_x, ball_y, ball_z;
    double x, y, z, heading, tilt;
  } const cases[] = {
      {1, 0, "BeforeKickOff", 0, 0, 0.0418, -0.4186, 0.0165, 0.3839, 5.94, 0.002},
      {11, 0.64, "BeforeKickOff", 0, 0, 0.0418, -0.4186, 0.0165, 0.3839, 5.94, 0.002},
      {13, 1.44, "BeforeKickOff", 0, 0, 0.0418, -0.3390, 0.0287, 0.3093, 4.25, 0.526},
      {14, 1.84, "PlayOn", 0.0321, 0.0024, 0.0395, -0.1679, 0.0461, 0.3100, 4.21, 0.093},
      {16, 2.64, "PlayOn", 0.7923, 0.0598, 0.0403, 0.1626, 0.0697, 0.3082, 6.27, 2.094},
      // No new torso transform in 19 and 20: the pose of frame 18 stays.
      {18, 3.44, "PlayOn", 1.1172, 0.0844, 0.0403, 0.4945, 0.0982, 0.3096, 6.42, 0.662},
      {20, 4.24, "PlayOn", 1.2561, 0.0949, 0.0403, 0.4945, 0.0982, 0.3096, 6.42, 0.662},
      {21, 4.64, "PlayOn", 1.2920, 0.0976, 0.0403, 0.5666, 0.1084, 0.3072, 6.28, 0.916},
  };
  const std::vector<std::string> frames = SampleFrames();
  // The last row asks for frame 21, so this count keeps frames[applied] within range for the whole
  // table.
  ASSERT_EQ(frames.size(), 21u);
  Scene scene;
  // Kept across the rows, so a frame is applied once and in order. Going from the row of frame 11
  // to that of frame 13 applies frames[11] and frames[12]; skipping frames without a row could
  // lose transforms that later poses depend on.
  size_t applied = 0;
  for (const auto& c : cases) {
    for (; applied < c.frame; ++applied) ApplyOk(scene, frames[applied]);
    const std::string label = "frame " + std::to_string(c.frame);
    EXPECT_NEAR(scene.game().time, c.time, 1e-9) << label;
    EXPECT_EQ(scene.play_mode_name(), c.play_mode) << label;
    EXPECT_EQ(scene.game().score_left, 0) << label;
    EXPECT_EQ(scene.game().score_right, 0) << label;
    ASSERT_TRUE(scene.ball().has_value()) << label;
    // The tolerances follow the digits in the table: four decimals for positions, two for the
    // heading and three for the tilt. Time is compared far more tightly because the stream states
    // it directly.
    EXPECT_NEAR(scene.ball()->x, c.ball_x, 1e-4) << label;
    EXPECT_NEAR(scene.ball()->y, c.ball_y, 1e-4) << label;
    EXPECT_NEAR(scene.ball()->z, c.ball_z, 1e-4) << label;
    ASSERT_EQ(scene.robots().size(), 1u) << label;
    const Robot& robot = scene.robots()[0];
    EXPECT_EQ(robot.team, Team::kLeft) << label;
    EXPECT_EQ(robot.unum, 2) << label;
    EXPECT_NEAR(robot.torso.x, c.x, 1e-4) << label;
    EXPECT_NEAR(robot.torso.y, c.y, 1e-4) << label;
    EXPECT_NEAR(robot.torso.z, c.z, 1e-4) << label;
    EXPECT_NEAR(robot.heading_deg, c.heading, 0.01) << label;
    EXPECT_NEAR(robot.tilt_deg, c.tilt, 0.001) << label;
  }
}

// Entry 5 is the sixth frame, an update. Its transforms belong to nodes of an earlier full scene,
// so a fresh Scene has nowhere to put them and has to stay without a graph.
TEST(MonitorSample, AnUpdateBeforeAnyFullSceneIsRefused) {
  Scene scene;
  std::string error;
  EXPECT_FALSE(scene.Apply(SampleFrames().at(5), error));
  EXPECT_EQ(error, "an update before any full scene");
  EXPECT_FALSE(scene.has_graph());
  EXPECT_TRUE(scene.robots().empty());
}

// Column-major rotations about z (degrees) and x by 90 degrees, with a translation.
std::string RotZ(double degrees, double tx, double ty, double tz) {
  const double r = degrees * 3.14159265358979323846 / 180;
  const double c = std::cos(r), s = std::sin(r);
  // The first four numbers are the first column and the last four the translation, so 30 degrees
  // starts with 0.866025 0.500000 0 0. std::to_string writes six decimals, which is why checks on
  // turned poses allow 1e-5 or more and not 1e-9.
  return "(SLT " + std::to_string(c) + " " + std::to_string(s) + " 0 0 " + std::to_string(-s) +
         " " + std::to_string(c) + " 0 0 0 0 1 0 " + std::to_string(tx) + " " + std::to_string(ty) +
         " " + std::to_string(tz) + " 1)";
}
// The second column sends the torso's +y, its front, to world +z, and the third sends its +z to
// world -y. The robot therefore faces upward with a tilt of 90 degrees, 0.2 above its place.
const std::string kRotX90 = "(SLT 1 0 0 0 0 0 1 0 0 -1 0 0 0 0 0.2 1)";

// The nesting is place, torso, a turned mesh node, the mesh, with one more child beside the torso.
// The mesh node's z axis runs along the torso's y, so a tilt measured on that axis would give 90
// for an upright robot where the tests want 0. Updates have to repeat this nesting exactly.
std::string Robot3(const std::string& place, const std::string& torso, const char* materials) {
  return "(nd TRF " + place + "(nd TRF " + torso +
         "(nd TRF (SLT -1 0 0 0 0 0 1 0 0 1 0 0 0 0 0 1)(nd StaticMesh (load models/naobody0.obj)"
         "(resetMaterials " +
         materials + "))))(nd TRF (SLT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0.1 1)))";
}

// A right-side robot 7 turned by 30 degrees with its torso offset, and a left-side robot 3
// lying on its back; the ball inside a nested node.
std::string SmallScene() {
  // The header leaves out goal_width, team_left and half on purpose, so tests can see what a
  // missing item gives. play_mode 1 counts from 0 and means PlayOn. The two robots list their team
  // and number materials in opposite orders, and both have to be recognised.
  return "((FieldLength 30)(FieldWidth 20)(play_modes BeforeKickOff PlayOn Goal_Left)"
         "(play_mode 1)(time 12.5)(score_left 2)(score_right 1)(team_right Opp))(RSG 0 1)("
         "(nd TRF (SLT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 10 1)(nd Light))" +
         Robot3(RotZ(30, 1, 2, 0), RotZ(0, 0.5, 0, 0.3), "matNum7 matRight naowhite") +
         Robot3(RotZ(0, -3, 1, 0), kRotX90, "matLeft matNum3") +
         "(nd TRF (SLT 1 0 0 0 0 1 0 0 0 0 1 0 4 -1 0.04 1)"
         "(nd TRF (nd StaticMesh (load models/soccerball.obj)))))";
}

TEST(MonitorScene, ComposesTransformsFromTheRoot) {
  Scene scene;
  ApplyOk(scene, SmallScene());
  EXPECT_EQ(scene.environment().field_length, 30);
  EXPECT_FALSE(scene.environment().goal_width.has_value());
  EXPECT_EQ(scene.play_mode_name(), "PlayOn");
  EXPECT_EQ(scene.game().score_left, 2);
  EXPECT_EQ(scene.game().team_right, "Opp");
  ASSERT_TRUE(scene.ball().has_value());
  // The mesh sits in an inner node without a transform, which has to pass its parent's position on
  // unchanged.
  EXPECT_NEAR(scene.ball()->x, 4, 1e-9);
  EXPECT_NEAR(scene.ball()->z, 0.04, 1e-9);
  ASSERT_EQ(scene.robots().size(), 2u);
  // The left robot comes first although SmallScene writes the right one first, so the order of
  // robots() is not the order in the graph.
  const Robot& lying = scene.robots()[0];
  EXPECT_EQ(lying.team, Team::kLeft);
  EXPECT_EQ(lying.unum, 3);
  EXPECT_NEAR(lying.torso.x, -3, 1e-6);
  EXPECT_NEAR(lying.torso.z, 0.2, 1e-6);
  EXPECT_NEAR(lying.tilt_deg, 90, 1e-4);
  const Robot& turned = scene.robots()[1];
  EXPECT_EQ(turned.team, Team::kRight);
  EXPECT_EQ(turned.unum, 7);
  // (1, 2, 0) plus the offset (0.5, 0, 0.3) turned by 30 degrees.
  EXPECT_NEAR(turned.torso.x, 1 + 0.5 * std::cos(30 * M_PI / 180), 1e-5);
  // With cos 30 = 0.8660 and sin 30 = 0.5 the torso is at (1.4330, 2.25). Adding the offset
  // without turning it would give (1.5, 2).
  EXPECT_NEAR(turned.torso.y, 2 + 0.5 * std::sin(30 * M_PI / 180), 1e-5);
  EXPECT_NEAR(turned.torso.z, 0.3, 1e-6);
  // The torso's forward axis is its +y: a robot turned by 30 degrees heads at 120.
  EXPECT_NEAR(turned.heading_deg, 120, 1e-3);
  EXPECT_NEAR(turned.tilt_deg, 0, 1e-3);
}

// Nodes in an update carry no names and are matched by their place in the tree, so even unchanged
// nodes have to be written as empty nd lists. The new matrix replaces the torso's old one and is
// not multiplied onto it; otherwise robot 3 would still be lying down.
TEST(MonitorScene, UpdatesMoveOnlyTheNodesThatCarryATransform) {
  Scene scene;
  ApplyOk(scene, SmallScene());
  // Robot 3 stands up where it lay; robot 7 and the ball carry no transform.
  ApplyOk(scene,
          "((time 13)(play_mode 2)(score_left 3))(RDS 0 1)((nd(nd))(nd(nd(nd(nd)))(nd))(nd(nd " +
              RotZ(-90, 0, 0, 0.35) + "(nd(nd)))(nd))(nd(nd(nd))))");
  EXPECT_EQ(scene.game().time, 13);
  EXPECT_EQ(scene.play_mode_name(), "Goal_Left");
  EXPECT_EQ(scene.game().score_left, 3);
  // The update's header has no score_right, so the value from the full scene stays.
  EXPECT_EQ(scene.game().score_right, 1);
  ASSERT_EQ(scene.robots().size(), 2u);
  EXPECT_NEAR(scene.robots()[0].tilt_deg, 0, 1e-4);
  // Turning the torso's +y by -90 degrees gives world +x, which is heading 0.
  EXPECT_NEAR(scene.robots()[0].heading_deg, 0, 1e-3);
  EXPECT_NEAR(scene.robots()[0].torso.z, 0.35, 1e-6);
  EXPECT_NEAR(scene.robots()[1].heading_deg, 120, 1e-3);
  EXPECT_NEAR(scene.ball()->x, 4, 1e-9);
}

TEST(MonitorScene, MalformedFramesAreRefusedAndChangeNothing) {
  // These values differ from SmallScene's 12.5 and 2, so a header taken over before the graph is
  // checked would show up in the JSON comparison.
  const std::string update_head = "((time 99)(score_left 9))";
  // The shape of SmallScene: a light, two robots, the ball.
  const std::string robot = "(nd(nd(nd(nd)))(nd))", ball = "(nd(nd(nd)))";
  const std::string graph = "((nd(nd))" + robot + robot + ball + ")";
  // `error` needs to be only the beginning of the message, which lets a row give a shortened text
  // such as "an update whose graph".
  struct {
    std::string frame;
    const char* error;
  } const cases[] = {
      {"", "not a header, a graph kind and a graph"},
      {"((time 1)", "not a well-formed S-expression"},
      {"((time 1)))(RDS 0 1)(", "not a well-formed S-expression"},
      {"((time 1))(RDS 0 1)", "not a header, a graph kind and a graph"},
      {update_head + "(RDS 0 1)" + graph + "(x)", "not a header, a graph kind and a graph"},
      {update_head + "RDS" + graph, "not a header, a graph kind and a graph"},
      {update_head + "(XYZ 0 1)" + graph, "a graph kind other than RSG or RDS"},
      {"((time x))(RDS 0 1)" + graph, "a bad value for time"},
      {"((time 1 2))(RDS 0 1)" + graph, "a bad value for time"},
      {"((time nan))(RDS 0 1)" + graph, "a bad value for time"},
      {"((score_left 1.5))(RDS 0 1)" + graph, "a bad value for score_left"},
      {"((play_mode 3))(RDS 0 1)" + graph, "a play mode beyond the play mode names"},
      {"((play_mode -1))(RDS 0 1)" + graph, "a bad value for play_mode"},
      {"(time)(RDS 0 1)" + graph, "a header item that is not a named list"},
      {"(((time 1)))(RDS 0 1)" + graph, "a header item that is not a named list"},
      {update_head + "(RDS 0 1)((nd(nd))" + robot + ball + ")", "an update whose graph"},
      {update_head + "(RDS 0 1)()", "an update whose graph differs from the full scene"},
      {update_head + "(RDS 0 1)((nd(nd))(nd(nd(nd(nd)(nd)))(nd))" + robot + ball + ")",
       "an update whose graph differs from the full scene"},
      {update_head + "(RDS 0 1)((nd(nd))" + robot + ball + robot + ")",
       "an update whose graph differs from the full scene"},
      {update_head + "(RDS 0 1)((nd(nd (SLT 1 2 3)))" + robot + robot + ball + ")",
       "an SLT that is not 16 numbers"},
      {update_head + "(RDS 0 1)((nd(nd (SLT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 inf 1)))" + robot + robot +
           ball + ")",
       "an SLT that is not 16 numbers"},
      {update_head + "(RDS 0 1)((x(nd))" + robot + robot + ball + ")",
       "a scene node that does not start with nd"},
      {update_head + "(RDS 0 1)(nd)", "a scene node that is not a list"},
      {update_head + "(RDS 0 1)(())", "a scene node that does not start with nd"},
      {update_head + "(RDS 0 1)" + std::string(100, '(') + std::string(100, ')'),
       "not a well-formed S-expression"},
  };
  Scene scene;
  ApplyOk(scene, SmallScene());
  // Taken with the environment included, so a change to the field or the play mode names would be
  // noticed too.
  const std::string before = monitor::JsonLine(scene, true);
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(scene.Apply(c.frame, error)) << c.frame;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.frame << " gave: " << error;
    EXPECT_EQ(monitor::JsonLine(scene, true), before) << c.frame;
  }
  // The scene still takes a good update afterwards.
  ApplyOk(scene, update_head + "(RDS 0 1)" + graph);
  // This is the header used in many of the refused frames, now with a fitting graph. It shows that
  // those frames failed because of what followed the header.
  EXPECT_EQ(scene.game().score_left, 9);
}

TEST(MonitorScene, AFullSceneReplacesTheGraph) {
  Scene scene;
  ApplyOk(scene, SmallScene());
  ApplyOk(scene, "((time 14))(RSG 0 1)((nd TRF (nd StaticMesh (load models/soccerball.obj))))");
  EXPECT_TRUE(scene.robots().empty());
  ASSERT_TRUE(scene.ball().has_value());
  // The new ball node has no SLT, so it stays at the origin. An x of 4 here would mean that the
  // old graph's transform had survived.
  EXPECT_EQ(scene.ball()->x, 0);
  // What the header left out is kept.
  EXPECT_EQ(scene.environment().field_length, 30);
  EXPECT_EQ(scene.game().score_left, 2);
}

// Numbers are compared by value, so a whole number here equals the same value written with a
// decimal point.
TEST(MonitorJson, LineCarriesTheDocumentedFields) {
  Scene scene;
  ApplyOk(scene, SmallScene());
  const auto first = nlohmann::json::parse(monitor::JsonLine(scene, true));
  EXPECT_EQ(first["env"]["field_length"], 30);
  EXPECT_EQ(first["env"]["field_width"], 20);
  EXPECT_TRUE(first["env"]["goal_width"].is_null());
  EXPECT_EQ(first["env"]["play_modes"].size(), 3u);
  EXPECT_EQ(first["time"], 12.5);
  EXPECT_EQ(first["play_mode"], "PlayOn");
  EXPECT_EQ(first["score"], nlohmann::json::array({2, 1}));
  // SmallScene names no left team; the line gives an empty string for it, not null, unlike the
  // missing goal_width.
  EXPECT_EQ(first["teams"], nlohmann::json::array({"", "Opp"}));
  EXPECT_EQ(first["ball"], nlohmann::json::array({4, -1, 0.04}));
  ASSERT_EQ(first["robots"].size(), 2u);
  const auto& robot = first["robots"][1];
  EXPECT_EQ(robot["team"], "right");
  EXPECT_EQ(robot["unum"], 7);
  // Positions are rounded to three decimals, 1.43301 to 1.433, and the angles are rounded too.
  // Without that, the six-decimal matrix would not give exactly 120.
  EXPECT_EQ(robot["pos"], nlohmann::json::array({1.433, 2.25, 0.3}));
  EXPECT_EQ(robot["heading"], 120);
  EXPECT_EQ(robot["tilt"], 0);
  EXPECT_EQ(first["robots"][0]["tilt"], 90);

  const std::string later = monitor::JsonLine(scene, false);
  EXPECT_EQ(later.find("env"), std::string::npos);
  EXPECT_EQ(later.find('\n'), std::string::npos);
  // The order of the fields is part of the format. A JSON object with sorted keys would put half
  // before time and fail here. half is 0 because the header did not give it.
  EXPECT_EQ(later.rfind("{\"time\":12.5,\"half\":0,\"play_mode\":\"PlayOn\",", 0), 0u) << later;
}

TEST(MonitorJson, NamesThatAreNotUtf8AreReplacedNotThrownOn) {
  Scene scene;
  // The byte ff can't occur in UTF-8, and c3 starts a two-byte character that the closing
  // parenthesis cuts short. The JSON library throws on such text by default, so the writer has to
  // ask for replacement by U+FFFD, the bytes ef bf bd. The empty graph is a valid full scene.
  ApplyOk(scene, "((play_modes Play\xffOn)(play_mode 0)(team_left K\xc3))(RSG 0 1)()");
  std::string line;
  ASSERT_NO_THROW(line = monitor::JsonLine(scene, true));
  const auto parsed = nlohmann::json::parse(line);
  EXPECT_EQ(parsed["play_mode"], "Play\xef\xbf\xbdOn");
  EXPECT_EQ(parsed["teams"][0], "K\xef\xbf\xbd");
  EXPECT_TRUE(parsed["robots"].empty());
  EXPECT_TRUE(parsed["ball"].is_null());
}

}  // namespace
