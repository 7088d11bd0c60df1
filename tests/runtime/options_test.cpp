// Reading the command line into the process globals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/connection.h"
#include "runtime/process.h"

namespace {

void Read(std::vector<std::string> args) {
  gHost = "127.0.0.1";
  gPort = 3100;
  player_number = 2;
  llc_player_number = 0;
  side_number = 0;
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
}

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
      {{"--port=3200", "num=9", "-num=9"}, "127.0.0.1", 2, 0, 0},
      {{"--num=99999999999"}, "127.0.0.1", 2147483647, 0, 0},
  };
  for (const auto& c : cases) {
    Read(c.args);
    const std::string label = c.args.front();
    EXPECT_EQ(gHost, c.host) << label;
    EXPECT_EQ(player_number, c.num) << label;
    EXPECT_EQ(llc_player_number, c.llc) << label;
    EXPECT_EQ(side_number, c.side) << label;
    EXPECT_EQ(gPort, 3100) << label;
  }
}

TEST(Options, HelpAndValueOptionsWithoutAValuePrintTheUsageAndExitZero) {
  const std::string usage =
      "\nusage: vandrel [options]\n\noptions:\n --help      prints this message.\n"
      " --host=IP   IP of the server.\n\n";
  for (const char* arg :
       {"--help", "--host", "--host=", "--num", "--num=", "--llc=", "--side", "--side="}) {
    EXPECT_EXIT(Read({"--num=3", arg}), ::testing::ExitedWithCode(0), "") << arg;
  }
  testing::internal::CaptureStdout();
  PrintHelp();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), usage);
}

TEST(Options, InterruptHandlerClearsTheLoopFlagForSigintOnly) {
  gLoop = 1;
  handler(SIGTERM);
  EXPECT_TRUE(gLoop);
  handler(SIGINT);
  EXPECT_FALSE(gLoop);
  gLoop = 1;
}

}  // namespace
