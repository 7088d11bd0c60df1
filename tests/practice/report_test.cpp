// What a run leaves behind: the summary's figures per player and the trace's columns.
#include "practice/report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace practice {
namespace {

// One cycle lasts 0.02 s, so the 50 steps end at 1.00 s, the goal falls in the step to 1.02 s and
// the last step ends at 1.04 s. The times and the 52 cycles expected below depend on this order of
// calls.
TEST(PracticeReport, SummaryAndTraceTellWhatHappenedToEachPlayer) {
  MatchSettings settings;
  settings.kickoff_at = 0.1;
  settings.record = true;
  Match match(settings);
  CommandReader reader;
  const int striker = match.add_body();
  match.init(striker, 2, "Korvale");
  const int keeper = match.add_body();
  match.init(keeper, 1, "Rivals");
  for (int i = 0; i < 3; ++i) match.apply(striker, reader.read("(beam -0.4 0 0)"));  // one phase
  for (int i = 0; i < 50; ++i) match.step();
  match.players()[keeper].robot.knock_over(Posture::kLyingOnBack);
  // The field is 21 m long, so the goal line is at x = 10.5 and this puts the ball 0.1 m behind
  // it. The next step counts the goal.
  match.ball().place(10.6, 0);
  match.step();
  match.apply(striker, reader.read("(beam -3 1 0)"));  // in the goal phase
  // The keeper leaves between the last two steps. Its entry stays in the summary as not connected,
  // and its four columns are blank in the row for 1.04 s.
  match.remove_body(keeper);
  match.step();

  const nlohmann::json summary = nlohmann::json::parse(summary_json(match, {"goal", 0.5}));
  EXPECT_EQ(summary["score"]["left"], 1);
  EXPECT_EQ(summary["stop"], "goal");
  EXPECT_EQ(summary["kickoff_at"], 0.1);
  EXPECT_EQ(summary["cycles"], 52);
  EXPECT_EQ(summary["teams"]["left"], "Korvale");
  EXPECT_EQ(summary["teams"]["right"], "Rivals");
  EXPECT_EQ(summary["field"], "21x14x2");
  ASSERT_EQ(summary["goals"].size(), 1u);
  EXPECT_EQ(summary["goals"][0]["team"], "left");
  EXPECT_EQ(summary["goals"][0]["time"], 1.02);
  const auto& s = summary["players"][0];
  EXPECT_EQ(s["team"], "left");
  EXPECT_EQ(s["name"], "Korvale");
  EXPECT_EQ(s["unum"], 2);
  EXPECT_EQ(s["type"], 0);
  // This figure counts commands, 3 + 1 = 4, while the list holds one entry for each of the two
  // phases in which they came.
  EXPECT_EQ(s["beams_sent"], 4);
  ASSERT_EQ(s["beams"].size(), 2u);
  EXPECT_EQ(s["beams"][0]["mode"], "BeforeKickOff");
  EXPECT_EQ(s["beams"][1]["mode"], "Goal_Left");
  // The true position is where the robot stood before the beam, here still the -0.4 of the first
  // one; x is the place it asked for.
  EXPECT_EQ(s["beams"][1]["true_x"], -0.4);
  EXPECT_EQ(s["beams"][1]["x"], -3);
  EXPECT_EQ(s["x"], -3);
  EXPECT_EQ(s["heading"], 0);
  const auto& k = summary["players"][1];
  EXPECT_EQ(k["team"], "right");
  EXPECT_EQ(k["connected"], false);
  EXPECT_EQ(k["falls"], 1);
  EXPECT_EQ(k["fallen"], true);
  EXPECT_EQ(k["heading"], 180);

  const std::string path = testing::TempDir() + "practice_report_trace.csv";
  ASSERT_TRUE(write_trace(match, path));
  std::ifstream file(path);
  std::string header, first, last, line;
  std::getline(file, header);
  std::getline(file, first);
  while (std::getline(file, line)) last = line;
  EXPECT_EQ(header,
            "time,mode,ball_x,ball_y,left_Korvale_2_x,left_Korvale_2_y,left_Korvale_2_heading,"
            "left_Korvale_2_fallen,right_Rivals_1_x,right_Rivals_1_y,right_Rivals_1_heading,"
            "right_Rivals_1_fallen");
  EXPECT_EQ(first, "0.02,BeforeKickOff,0.000,0.000,-0.400,0.000,0.0,0,0.800,-6.500,180.0,0");
  EXPECT_EQ(last, "1.04,Goal_Left,10.600,0.000,-3.000,1.000,0.0,0,,,,");
}

TEST(PracticeReport, ThePlayersEntriesNameTheirRobotTypes) {
  Match match{MatchSettings{}};
  // Type 0 comes between 3 and 4, so entries sorted by type, or numbered by position, would fail
  // the checks below.
  for (int type : {3, 0, 4}) match.init(match.add_body(type), 0, "Korvale");
  const nlohmann::json summary = nlohmann::json::parse(summary_json(match, {"time", 0.1}));
  ASSERT_EQ(summary["players"].size(), 3u);
  EXPECT_EQ(summary["players"][0]["type"], 3);
  EXPECT_EQ(summary["players"][1]["type"], 0);
  EXPECT_EQ(summary["players"][2]["type"], 4);
}

}  // namespace
}  // namespace practice
