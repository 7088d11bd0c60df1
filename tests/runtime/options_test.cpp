// Reading the command line into the process globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/nao_behavior.h"
#include "runtime/connection.h"
#include "runtime/process.h"

namespace {

// ReadOptions changes only what the command line names, and its targets are globals, so every
// default is set again before each call. Otherwise a case would see values left by the one before
// it.
void Read(std::vector<std::string> args) {
  gHost = "127.0.0.1";
  gPort = 3100;
  player_number = 2;
  llc_player_number = 0;
  side_number = 0;
  gSync = false;
  myTeamName = "Korvale";
  // The program name takes slot 0, as in a real argv. It must be inserted before the pointers are
  // taken, since inserting can move the strings that argv points into.
  args.insert(args.begin(), "vandrel");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ReadOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, Defaults) {
  Read({});
  EXPECT_EQ(gHost, "127.0.0.1");
  EXPECT_EQ(gPort, 3100);
  EXPECT_EQ(player_number, 2);
  EXPECT_EQ(llc_player_number, 0);
  EXPECT_EQ(side_number, 0);
  EXPECT_FALSE(gSync);
  EXPECT_EQ(myTeamName, "Korvale");
}

// An option is recognised by its first characters, and one more character is skipped where the "="
// would be. "--hostname=x" therefore matches "--host", drops the "n" and yields "ame=x", and
// "--number=7" is left with "er=7", which reads as 0. Leading blanks and a sign are accepted, a
// repeated option takes its last value, and a number too large for int ends at 2147483647.
TEST(Options, ValuesArePrefixMatchedAndReadLikeStrtol) {
  struct {
    std::vector<std::string> args;
    std::string host;
    int num, llc, side;
  } const cases[] = {
      {{"--host=10.0.0.5", "--num=7"}, "10.0.0.5", 7, 0, 0},
      {{"--num=abc"}, "127.0.0.1", 0, 0, 0},
      {{"--num=12x"}, "127.0.0.1", 12, 0, 0},
      {{"--num= -4", "--llc=+3", "--side=1"}, "127.0.0.1", -4, 3, 1},
      {{"--hostname=x"}, "ame=x", 2, 0, 0},
      {{"--number=7"}, "127.0.0.1", 0, 0, 0},
      {{"--num=3", "--num=5"}, "127.0.0.1", 5, 0, 0},
      {{"--sport=3200", "num=9", "-num=9", "-port=9"}, "127.0.0.1", 2, 0, 0},
      {{"--num=99999999999"}, "127.0.0.1", 2147483647, 0, 0},
  };
  for (const auto& c : cases) {
    Read(c.args);
    const std::string label = c.args.front();
    EXPECT_EQ(gHost, c.host) << label;
    EXPECT_EQ(player_number, c.num) << label;
    EXPECT_EQ(llc_player_number, c.llc) << label;
    EXPECT_EQ(side_number, c.side) << label;
    // The port is checked in every case to show that "--sport=3200" and "-port=9" are not taken
    // for "--port".
    EXPECT_EQ(gPort, 3100) << label;
  }
}

// Ports are read as decimal even with a leading zero, so "03201" is 3201. The longest team name
// allowed has 20 characters. "--sync" must match as a whole, unlike the value options, so
// "--synced" and "--sync=1" change nothing.
TEST(Options, PortTeamAndSyncTakeGoodValues) {
  struct {
    std::vector<std::string> args;
    int port;
    std::string team;
    bool sync;
  } const cases[] = {
      {{"--port=1"}, 1, "Korvale", false},
      {{"--port=65535"}, 65535, "Korvale", false},
      {{"--port=03201"}, 3201, "Korvale", false},
      {{"--port=4000", "--port=4100"}, 4100, "Korvale", false},
      {{"--team=A"}, 3100, "A", false},
      {{"--team=Blue_Team-2"}, 3100, "Blue_Team-2", false},
      {{"--team=abcdefghij0123456789"}, 3100, "abcdefghij0123456789", false},
      {{"--sync"}, 3100, "Korvale", true},
      {{"--sync", "--port=3300", "--team=Opp"}, 3300, "Opp", true},
      {{"--synced", "--sync=1"}, 3100, "Korvale", false},
  };
  for (const auto& c : cases) {
    Read(c.args);
    const std::string label = c.args.front();
    EXPECT_EQ(gPort, c.port) << label;
    EXPECT_EQ(myTeamName, c.team) << label;
    EXPECT_EQ(gSync, c.sync) << label;
  }
}

// Each line is a regular expression searched for in stderr, which is why "+" and brackets are
// escaped. The two anchored entries pin the full text, the others only the part that varies.
// "--portal=3" is matched as "--port" with the "a" skipped, so the value reported is "l=3".
TEST(Options, BadPortOrTeamIsRefusedWithOneLineAndStatusOne) {
  struct {
    const char* arg;
    const char* line;
  } const cases[] = {
      {"--port", "^vandrel: bad --port value '': expected a number from 1 to 65535\n$"},
      {"--port=", "bad --port value ''"},
      {"--port=0", "bad --port value '0'"},
      {"--port=65536", "bad --port value '65536'"},
      {"--port=99999999999", "bad --port value '99999999999'"},
      {"--port=-1", "bad --port value '-1'"},
      {"--port=+80", "bad --port value '\\+80'"},
      {"--port= 80", "bad --port value ' 80'"},
      {"--port=80x", "bad --port value '80x'"},
      {"--port=abc", "bad --port value 'abc'"},
      {"--portal=3", "bad --port value 'l=3'"},
      {"--team", "^vandrel: bad --team value '': expected 1 to 20 letters, digits, '_' or '-'\n$"},
      {"--team=", "bad --team value ''"},
      {"--team=abcdefghij0123456789x", "bad --team value 'abcdefghij0123456789x'"},
      {"--team=two words", "bad --team value 'two words'"},
      {"--team=a(b)", "bad --team value 'a\\(b\\)'"},
      {"--team=Korv\u00e5le", "bad --team value"},
      {"--teamname=x", "bad --team value 'ame=x'"},
  };
  for (const auto& c : cases) {
    // The bad option stands before "--help", which would exit with 0, so status 1 shows that
    // reading stops at the first bad value. The child process keeps its changes to the globals to
    // itself.
    EXPECT_EXIT(Read({"--num=3", c.arg, "--help"}), ::testing::ExitedWithCode(1), c.line) << c.arg;
  }
}

TEST(Options, SyncAppendsTheSyncMarkToEveryMessage) {
  Read({});
  EXPECT_EQ(WithSync("(scene rsg/agent/nao/nao.rsg)"), "(scene rsg/agent/nao/nao.rsg)");
  EXPECT_EQ(WithSync(""), "");
  Read({"--sync"});
  EXPECT_EQ(WithSync("(scene rsg/agent/nao/nao.rsg)"), "(scene rsg/agent/nao/nao.rsg)(syn)");
  // With sync on, even an empty message becomes "(syn)", so there is something to send in a cycle
  // without other output.
  EXPECT_EQ(WithSync(""), "(syn)");
  // This switches gSync off again for whatever runs next in the process.
  Read({});
}

TEST(Options, HelpAndValueOptionsWithoutAValuePrintTheUsageAndExitZero) {
  const std::string usage =
      "\nusage: vandrel [options]\n\noptions:\n --help      prints this message.\n"
      " --host=IP   IP of the server.\n\n";
  for (const char* arg :
       {"--help", "--host", "--host=", "--num", "--num=", "--llc=", "--side", "--side="}) {
    // EXPECT_EXIT looks only at the status and stderr, and the empty pattern matches any text. The
    // usage goes to stdout, so it is checked below through a direct call of PrintHelp.
    EXPECT_EXIT(Read({"--num=3", arg}), ::testing::ExitedWithCode(0), "") << arg;
  }
  testing::internal::CaptureStdout();
  PrintHelp();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), usage);
}

TEST(Options, InterruptHandlerClearsTheLoopFlagForSigintOnly) {
  // The handler is called as a plain function, with no signal raised. The flag is global, so it is
  // set before and restored after.
  gLoop = 1;
  handler(SIGTERM);
  EXPECT_TRUE(gLoop);
  handler(SIGINT);
  EXPECT_FALSE(gLoop);
  gLoop = 1;
}

}  // namespace
