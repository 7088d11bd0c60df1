// The replay file: its frames (every third cycle, and the cycles with events) and its events.
#include "practice/replay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace practice {
namespace {

using nlohmann::json;

json read_replay(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(text.str());
}

// The events as "time type team number" for one look at the whole story.
std::vector<std::string> event_lines(const json& events) {
  std::vector<std::string> lines;
  for (const json& e : events) {
    std::ostringstream line;
    line << e["t"].get<double>() << ' ' << e["type"].get<std::string>() << ' '
         << e.value("team", "") << ' ' << e.value("unum", 0);
    lines.push_back(line.str());
  }
  return lines;
}

TEST(PracticeReplay, FramesAndEventsTellTheMatch) {
  MatchSettings settings;
  settings.kickoff_at = 0.1;
  Match match(settings);
  CommandReader reader;
  const std::string path = testing::TempDir() + "practice_replay_test.json";
  ReplayWriter replay;
  ASSERT_TRUE(replay.open(path, settings.field));
  auto step = [&](int cycles) {
    for (int i = 0; i < cycles; ++i) {
      match.step();
      replay.record(match);
    }
  };
  const int striker = match.add_body();
  match.init(striker, 2, "Korvale");
  const int keeper = match.add_body();
  match.init(keeper, 1, "Rivals \"R\"");
  match.add_body();  // never registers: not drawn
  match.apply(striker, reader.read("(beam -0.4 0.5 90)"));
  step(1);
  match.apply(striker, reader.read("(beam -0.4 0.5 90)"));  // the same phase: no new event
  step(9);                                                  // kick-off at 0.1 s
  match.players()[keeper].robot.knock_over(Posture::kLyingOnBack);
  step(2);
  match.ball().place(10.6, 0);
  step(1);  // a goal
  match.remove_body(keeper);
  step(1);
  ASSERT_TRUE(replay.finish(match));

  const json file = read_replay(path);
  EXPECT_EQ(file["replay"], "vandrel");
  EXPECT_EQ(file["version"], 1);
  EXPECT_EQ(file["field"]["length"], 21);
  EXPECT_EQ(file["field"]["width"], 14);
  EXPECT_EQ(file["teams"], json::parse(R"({"left":"Korvale","right":"Rivals \"R\""})"));
  EXPECT_EQ(file["duration"], 0.28);
  EXPECT_EQ(event_lines(file["events"]),
            (std::vector<std::string>{"0.02 beam l 2", "0.1 kickoff l 0", "0.22 fall r 1",
                                      "0.26 goal l 0"}));
  EXPECT_EQ(file["events"][0]["x"], -0.4);
  EXPECT_EQ(file["events"][0]["y"], 0.5);
  EXPECT_EQ(file["events"][3]["score"], json::parse("[1,0]"));

  std::vector<double> times;
  for (const json& frame : file["frames"]) times.push_back(frame[0]);
  // Every third cycle from the first, and the cycles of the kick-off, the fall and the goal.
  EXPECT_EQ(times, (std::vector<double>{0.02, 0.08, 0.1, 0.14, 0.2, 0.22, 0.26}));
  EXPECT_EQ(file["frames"][0], json::parse(R"([0.02,0,"BeforeKickOff",0,0,0,0,
                            [["l",2,-0.4,0.5,90,0],["r",1,0.8,-6.5,180,0]]])"));
  // Lying, fallen onto its back 0.2 m behind where it stood.
  EXPECT_EQ(file["frames"][5][7][1], json::parse(R"(["r",1,1,-6.5,180,1])"));
  const json& goal = file["frames"][6];
  EXPECT_EQ(goal[2], "Goal_Left");
  EXPECT_EQ(goal[3], 1);
  EXPECT_EQ(goal[4], 0);
  EXPECT_EQ(goal[1], 0.16);  // game time since the kick-off
}

TEST(PracticeReplay, AFileThatCannotBeCreatedIsRefused) {
  ReplayWriter replay;
  EXPECT_FALSE(replay.open("/nonexistent/replay.json", FieldSize{}));
  Match match(MatchSettings{});
  replay.record(match);  // harmless
  EXPECT_FALSE(replay.finish(match));
}

}  // namespace
}  // namespace practice
