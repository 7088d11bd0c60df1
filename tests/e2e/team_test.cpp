// A whole team of eleven player processes against the practice server, as the demo plays it.
#include <gtest/gtest.h>

#include "e2e/practice_match.h"

namespace e2e {
namespace {

// Both tests start one process per number here, and the first also looks its results up by these
// numbers.
const std::vector<int> kTeam = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

TEST(Team, ElevenPlayTwoMinutesWithoutACrashOrABadOrLateAnswer) {
  const MatchOutcome match = PlayMatch({"team_match.json", kTeam});
  ExpectPlayersEndedByThemselves(match, 1.0);
  // Fatal, because the lines below index into the const summary, and nlohmann's const operator[]
  // must not be given a missing key.
  ASSERT_TRUE(match.summary.is_object());
  EXPECT_EQ(match.summary["stop"], "time");
  // Two minutes at 0.02 s a cycle: 120 / 0.02 = 6000.
  EXPECT_EQ(match.summary["cycles"], 6000);
  // Without this count a short or empty player list would pass the loop with fewer checks.
  ASSERT_EQ(match.summary["players"].size(), kTeam.size());
  for (const nlohmann::json& player : match.summary["players"]) {
    SCOPED_TRACE("player " + player["unum"].dump());
    EXPECT_EQ(player["team"], "left");
    EXPECT_TRUE(player["connected"].get<bool>()) << "it left the match early";
    EXPECT_EQ(player["malformed"], 0);
    EXPECT_EQ(player["late_answers"], 0);
    EXPECT_EQ(player["falls"], 0);
  }
  for (const int unum : kTeam) EXPECT_EQ(match.Player(unum)["beams"][0]["accepted"], true);
  EXPECT_EQ(match.server_log.find("no answer in time"), std::string::npos) << match.server_log;
  // Eleven processes started at once from one directory: each reads every motion file whole.
  for (const PlayerRun& run : match.players) {
    EXPECT_EQ(run.err.find("(log loading ERROR"), std::string::npos)
        << "player " << run.number << ":\n"
        << run.err;
  }
  // Recorded for the report only, with no limit on it: a wall time of 60 s would give 100. The
  // 6000 has to change together with the cycle count expected above.
  const double wall = match.summary["wall_time"];
  RecordProperty("cycles_per_second", std::to_string(6000 / wall));
}

TEST(Team, EveryPlayerEndsByItselfWhenTheServerGoesAwayMidMatch) {
  MatchSetup setup{"long_match.json", kTeam};
  setup.kill_server_after = 1.0;
  const MatchOutcome match = PlayMatch(setup);
  ASSERT_EQ(match.players.size(), kTeam.size());
  ExpectPlayersEndedByThemselves(match, 1.0);
  for (const PlayerRun& run : match.players) {
    // The player prints this line when it closes in order, not when it aborts or its wait runs
    // out; the port ties it to this match's server.
    EXPECT_NE(run.out.find("closed connection to 127.0.0.1:" + std::to_string(match.port)),
              std::string::npos)
        << "player " << run.number << ":\n"
        << run.out << run.err;
  }
}

}  // namespace
}  // namespace e2e
