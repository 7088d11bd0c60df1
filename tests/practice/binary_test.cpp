// The vandrel-practice executable: its options, its summary line and its files.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "support/child_process.h"

namespace {

// The two streams are kept apart because the tests expect the summary on standard output and
// usage, errors and the port announcement on standard error.
struct Outcome {
  int status;
  std::string out, err;
};

Outcome run_practice(const std::vector<std::string>& args) {
  ChildProcess child(VANDREL_PRACTICE_BINARY, args);
  // Both streams are read after the wait, so the tests search the output of the whole run and not
  // just its start.
  const int status = child.Wait(20000);
  return {status, child.out(), child.err()};
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison or JSON parse in the caller.
std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(PracticeBinary, OptionsAndTheirMistakes) {
  const Outcome help = run_practice({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vandrel-practice"), std::string::npos);
  EXPECT_NE(help.out.find("--type-limits"), std::string::npos);
  EXPECT_NE(help.out.find("--plain-ball"), std::string::npos);
  EXPECT_NE(help.out.find("--touch-rule"), std::string::npos);
  // With no players and a tenth of a second to play, this run ends by itself; it shows that the
  // flag is accepted without a value, while "--type-limits=on" below is refused.
  const Outcome limits =
      run_practice({"--port=0", "--players=0", "--duration=0.1", "--type-limits"});
  EXPECT_EQ(limits.status, 0) << limits.err;
  // Each entry is a whole argument list, so "--port", "70000" also covers a value given as a
  // separate word (ports end at 65535). In "30x20x25" the goal, 25 wide, would not fit the field's
  // width of 20.
  const std::vector<std::string> kBad[] = {
      {"--bogus"},          {"--port=abc"},
      {"--port", "70000"},  {"--duration=0"},
      {"--players=23"},     {"--noise=1"},
      {"--seed"},           {"--field=30"},
      {"--field=30x20x25"}, {"--first-kickoff=centre"},
      {"--type-limits=on"},
  };
  for (const auto& args : kBad) {
    const Outcome bad = run_practice(args);
    EXPECT_EQ(bad.status, 2) << args[0];
    EXPECT_NE(bad.err.find("usage: vandrel-practice"), std::string::npos);
  }
  // An unreadable scenario ends with status 2, like a mistaken option; an output that cannot be
  // written ends with 1.
  const Outcome missing = run_practice({"--scenario", "/nonexistent.json"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("vandrel-practice: cannot read /nonexistent.json"), std::string::npos);
  // Before it listens: a replay that cannot be written would be lost only at the end.
  const Outcome unwritable = run_practice({"--port=0", "--replay=/nonexistent/replay.json"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("vandrel-practice: cannot write /nonexistent/replay.json"),
            std::string::npos);
  // Only this absence shows the order: status and message could be the same if the file were first
  // opened at the end.
  EXPECT_EQ(unwritable.err.find("listening"), std::string::npos);
}

TEST(PracticeBinary, ARunWithoutPlayersWritesItsSummaryTraceAndPicture) {
  const std::string trace = testing::TempDir() + "practice_trace.csv";
  const std::string svg = testing::TempDir() + "practice_field.svg";
  const std::string replay = testing::TempDir() + "practice_replay.json";
  const Outcome run =
      run_practice({"--port=0", "--players=0", "--duration=0.5", "--field=30x20x2.1", "--trace",
                    trace, "--svg", svg, "--replay=" + replay});
  ASSERT_EQ(run.status, 0) << run.err;
  // The chosen port, in one line, for tests that start the server on an ephemeral port.
  const std::string announce = "practice: listening on 127.0.0.1:";
  const size_t at = run.err.find(announce);
  ASSERT_NE(at, std::string::npos) << run.err;
  const size_t end = run.err.find('\n', at);
  ASSERT_NE(end, std::string::npos);
  // For "...127.0.0.1:40123\n" the text starts just past the announcement and is end - at -
  // announce.size() = 5 characters long: "40123".
  const std::string port = run.err.substr(at + announce.size(), end - at - announce.size());
  ASSERT_FALSE(port.empty());
  EXPECT_EQ(port.find_first_not_of("0123456789"), std::string::npos) << port;
  // Port 0 asks the system for a free port, so the line has to name the port actually bound, not
  // the one requested.
  EXPECT_NE(port, "0");
  // One JSON line on standard output.
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  const nlohmann::json summary = nlohmann::json::parse(run.out);
  // A cycle lasts 0.02 s, so 0.5 s makes 25 of them.
  EXPECT_EQ(summary["cycles"], 25);
  EXPECT_EQ(summary["duration"], 0.5);
  EXPECT_EQ(summary["stop"], "time");
  EXPECT_EQ(summary["field"], "30x20x2.1");
  EXPECT_EQ(summary["score"]["left"], 0);
  EXPECT_TRUE(summary["players"].empty());

  const std::string csv = read_file(trace);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(csv.rfind("time,mode,ball_x,ball_y\n0.02,BeforeKickOff,0.000,0.000\n", 0), 0u) << csv;
  // The header and one row for each of the 25 cycles, every line ended by a newline.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 26);
  EXPECT_EQ(read_file(svg).rfind("<svg ", 0), 0u);
  const nlohmann::json file = nlohmann::json::parse(read_file(replay));
  EXPECT_EQ(file["field"]["length"], 30);
  EXPECT_EQ(file["field"]["width"], 20);
  EXPECT_EQ(file["field"]["goal_width"], 2.1);
  const nlohmann::json& frames = file["frames"];
  ASSERT_EQ(frames.size(), 9u);  // cycles 1, 4, ... 25
  // Cycle 25 is 1 + 8 * 3, so the ninth frame falls exactly on the end of the run, at 0.5 s.
  EXPECT_EQ(frames.back(), nlohmann::json::parse(R"([0.5,0,"BeforeKickOff",0,0,0,0,[]])"));
}

// A ball set rolling at 1 m/s stops after v² / 1.2 m with the plain ball, after v / 1.06 m with
// the measured one, which --noise brings and --plain-ball takes away again.
TEST(PracticeBinary, TheNoiseBringsTheMeasuredBall) {
  const std::string scenario = testing::TempDir() + "practice_roll.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child reads it.
  std::ofstream(scenario) << R"({"kickoff_at": 0, "events": [{"at": 0.5,
      "ball": {"x": 0, "y": 0, "vx": 1, "vy": 0}}]})";
  const struct {
    std::vector<std::string> options;
    double stopped_at;
  } kRuns[] = {{{}, 0.833}, {{"--noise"}, 0.934}, {{"--noise", "--plain-ball"}, 0.833}};
  for (const auto& r : kRuns) {
    // The ball starts at 0.5 s and has 7.5 s left to roll. The plain ball needs 1 / 0.6, about 1.7
    // s, to stop; the measured one slows ever more gently and needs the longer run.
    std::vector<std::string> args = {"--port=0", "--players=0", "--duration=8",
                                     "--scenario=" + scenario};
    args.insert(args.end(), r.options.begin(), r.options.end());
    const Outcome run = run_practice(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json summary = nlohmann::json::parse(run.out);
    // The ball starts at x = 0, so its final x is the distance rolled.
    EXPECT_NEAR(summary["ball"]["x"].get<double>(), r.stopped_at, 0.002) << args.back();
  }
}

TEST(PracticeBinary, AnInterruptEndsTheRunWithItsSummary) {
  ChildProcess child(VANDREL_PRACTICE_BINARY, {"--port=0"});
  // The child needs time to start up: a SIGINT that arrives before it handles the signal would
  // kill it, with no summary written.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child.Signal(SIGINT);
  ASSERT_EQ(child.Wait(3000), 0) << child.err();
  // A run that reaches its duration reports "time" here instead.
  EXPECT_EQ(nlohmann::json::parse(child.out())["stop"], "interrupted");
}

}  // namespace
