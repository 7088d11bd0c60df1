// The built player binary as a user starts it. It connects to port 3100 unless told otherwise, so
// this test binary holds the port-3100 resource lock in CTest.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "runtime/params.h"
#include "support/child_process.h"
#include "support/fake_server.h"

namespace {

// The exact end of the help output, blank lines included; a change to the player's option text has
// to be repeated here.
const std::string kUsage =
    "\nusage: vandrel [options]\n\noptions:\n --help      prints this message.\n"
    " --host=IP   IP of the server.\n\n";

// Runs the player with VANDREL_RUN_DIR as its working directory, so relative paths it opens
// resolve there.
ChildProcess StartPlayer(const std::vector<std::string>& args) {
  return ChildProcess(VANDREL_BINARY, args, VANDREL_RUN_DIR);
}

// The size is compared first because the subtraction is unsigned: a text shorter than the tail
// would wrap round to a huge position and make compare throw.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Besides --help itself, an option left without its value leads to the same help and status 0, as
// with --num or --side=.
TEST(Binary, HelpPrintsGreetingAndUsageAndExitsZero) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--num=3", "--help"},
                                               {"--host"},
                                               {"--host="},
                                               {"--num"},
                                               {"--llc"},
                                               {"--side="}}) {
    ChildProcess player = StartPlayer(args);
    EXPECT_EQ(player.Wait(), 0) << args.back();
    // Searching backwards from position 0 can only match at the very start, so this asks for the
    // greeting as a prefix.
    EXPECT_EQ(player.out().rfind("vandrel", 0), 0u) << player.out();
    EXPECT_TRUE(EndsWith(player.out(), kUsage)) << player.out();
    EXPECT_EQ(player.out().find("connecting"), std::string::npos);
  }
}

// A JSON reader takes the table whole: no greeting before it, whatever the other options.
TEST(Binary, ParamsTablePrintsItsJsonAlone) {
  const std::string params = std::string(VANDREL_RUN_DIR) + "/table-params.json";
  // The unnamed stream closes at the end of this statement, so the file is complete on disk before
  // a player reads it.
  std::ofstream(params) << R"({"step_height": 0.03})";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--params-table"},
        {"--num=3", "--params=" + params, "--params-table"}}) {
    ChildProcess player = StartPlayer(args);
    EXPECT_EQ(player.Wait(), 0) << args.back();
    EXPECT_TRUE(nlohmann::json::accept(player.out())) << player.out();
    // Both runs must print the table this process builds without reading the file, so setting
    // step_height through --params leaves the output unchanged.
    EXPECT_EQ(player.out(), TunableTableJson() + "\n");
  }
  std::remove(params.c_str());
}

// Needs port 3100 to have no listener, as the default address must refuse the connection.
TEST(Binary, NoServerEndsWithStatusOne) {
  ChildProcess player = StartPlayer({});
  EXPECT_EQ(player.Wait(), 1);
  EXPECT_NE(player.out().find("connecting to TCP 127.0.0.1:3100\n"), std::string::npos);
  EXPECT_NE(player.err().find("connection failed with: '"), std::string::npos);
}

// A player started against a server on port 3100, past its scene request and, with
// `cycles`, past that many answered messages (the first answer is the init message).
struct Connected {
  explicit Connected(const std::vector<std::string>& args = {}, int cycles = 0)
      : player(StartPlayer(args)) {
    // EXPECT is used because a fatal assertion returns from its function with a value-less return,
    // which a constructor does not allow.
    EXPECT_TRUE(server.Accept());
    EXPECT_TRUE(server.ReadFrame(text));
    for (int i = 1; i <= cycles; ++i) {
      server.SendFrame("(time (now " + std::to_string(0.02 * i) + "))");
      EXPECT_TRUE(server.ReadFrame(text));
    }
  }
  // Members are built in this order, so the server is listening before the player starts. The
  // tests also unpack them by position as server, player and text, so a reordering would change
  // what those names refer to.
  FakeServer server{3100};
  ChildProcess player;
  std::string text;
};

// One start of the player and the first two messages it must send. The default scene holds when no
// --type is given; even --type=0 selects the other scene file, with the type appended.
struct Registration {
  std::vector<std::string> args;
  std::string init;
  std::string scene = "(scene rsg/agent/nao/nao.rsg)";
};

// A number is read from its leading digits: 12x registers as 12 and abc as 0, without an error.
// The scene goes out unasked, while the init waits for the server's first message.
TEST(Binary, RegistersWithSceneAndInitThenEndsWhenTheServerCloses) {
  const Registration cases[] = {
      {{}, "(init (unum 2)(teamname Korvale))"},
      {{"--num=7", "--sport=3200"}, "(init (unum 7)(teamname Korvale))"},
      {{"--num=abc"}, "(init (unum 0)(teamname Korvale))"},
      {{"--num=12x", "--side=1", "--llc=4"}, "(init (unum 12)(teamname Korvale))"},
      {{"--type=0"}, "(init (unum 2)(teamname Korvale))", "(scene rsg/agent/nao/nao_hetero.rsg 0)"},
      {{"--num=9", "--type=4"},
       "(init (unum 9)(teamname Korvale))",
       "(scene rsg/agent/nao/nao_hetero.rsg 4)"},
  };
  for (const Registration& c : cases) {
    // Each case binds port 3100 anew, and does so before its player starts.
    FakeServer server(3100);
    ChildProcess player = StartPlayer(c.args);
    ASSERT_TRUE(server.Accept());
    std::string text;
    ASSERT_TRUE(server.ReadFrame(text));
    EXPECT_EQ(text, c.scene);
    server.SendFrame("(time (now 0.02))");
    ASSERT_TRUE(server.ReadFrame(text));
    EXPECT_EQ(text, c.init);
    server.SendFrame("(time (now 0.04))(GS (t 0.00) (pm BeforeKickOff))");
    ASSERT_TRUE(server.ReadFrame(text));
    EXPECT_FALSE(text.empty());
    server.CloseClient();
    EXPECT_EQ(player.Wait(), 0);
    EXPECT_TRUE(EndsWith(player.out(), "closed connection to 127.0.0.1:3100\n")) << player.out();
  }
}

// With --sync every message ends in (syn), starting with the scene request.
TEST(Binary, PortTeamAndSyncReachTheWire) {
  FakeServer server;  // a free port other than 3100
  const std::string port = std::to_string(server.port());
  ChildProcess player = StartPlayer({"--port=" + port, "--team=Opp_2", "--sync", "--num=5"});
  ASSERT_TRUE(server.Accept());
  std::string text;
  ASSERT_TRUE(server.ReadFrame(text));
  EXPECT_EQ(text, "(scene rsg/agent/nao/nao.rsg)(syn)");
  server.SendFrame("(time (now 0.02))");
  ASSERT_TRUE(server.ReadFrame(text));
  EXPECT_EQ(text, "(init (unum 5)(teamname Opp_2))(syn)");
  for (int i = 2; i <= 4; ++i) {
    server.SendFrame("(time (now " + std::to_string(0.02 * i) +
                     "))(GS (t 0.00) (pm BeforeKickOff))");
    ASSERT_TRUE(server.ReadFrame(text));
    // The length test keeps substr from throwing on an answer shorter than five characters.
    EXPECT_EQ(text.size() >= 5 ? text.substr(text.size() - 5) : text, "(syn)") << text;
    // The first (syn) found must also be the one at the end, so a doubled marker fails.
    EXPECT_EQ(text.find("(syn)"), text.size() - 5) << text;
  }
  server.CloseClient();
  EXPECT_EQ(player.Wait(), 0);
  EXPECT_NE(player.out().find("connecting to TCP 127.0.0.1:" + port + "\n"), std::string::npos);
  EXPECT_TRUE(EndsWith(player.out(), "closed connection to 127.0.0.1:" + port + "\n"));
}

// Unlike --num=abc, these values are refused outright. For --type the text must match as well as
// the range: 4 is accepted elsewhere in these tests, while 5 and 01 are not.
TEST(Binary, BadOptionValueEndsWithStatusOneBeforeConnecting) {
  for (const char* arg :
       {"--port=0", "--port=", "--team=", "--team=no spaces", "--type=5", "--type=", "--type=01"}) {
    ChildProcess player = StartPlayer({arg});
    EXPECT_EQ(player.Wait(), 1) << arg;
    EXPECT_EQ(player.out().find("connecting"), std::string::npos) << arg;
    EXPECT_EQ(player.err().rfind("vandrel: bad --"), 0u) << player.err();
    // One newline means one line of error, with no usage text after it.
    EXPECT_EQ(std::count(player.err().begin(), player.err().end(), '\n'), 1) << player.err();
  }
}

// The whole error output is compared, so only the unknown key may be reported, with the path
// spelled as it was passed.
TEST(Binary, ABadParamsFileEndsWithStatusOneBeforeConnecting) {
  const std::string path = std::string(VANDREL_RUN_DIR) + "/bad-params.json";
  std::ofstream(path) << R"({"step_forward_max": 0.09, "stride": 1})";
  ChildProcess player = StartPlayer({"--params=" + path});
  EXPECT_EQ(player.Wait(), 1);
  EXPECT_EQ(player.out().find("connecting"), std::string::npos);
  EXPECT_EQ(player.err(), "vandrel: params file " + path + ": unknown key 'stride'\n");
  std::remove(path.c_str());
}

TEST(Binary, MotionsAreReadFromTheGivenFolderAndTheStandFileWrittenHere) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path here =
      std::filesystem::temp_directory_path() / ("vandrel-motions-" + std::to_string(getpid()));
  std::filesystem::create_directories(here / "dataWalk");
  FakeServer server;
  // Started directly rather than through StartPlayer, because the working directory has to be the
  // fresh folder, apart from the one given to --motions.
  ChildProcess player(VANDREL_BINARY,
                      {"--port=" + std::to_string(server.port()), "--motions=" VANDREL_SOURCE_DIR},
                      here.string());
  ASSERT_TRUE(server.Accept());
  std::string text;
  // Once the scene request has arrived the server can hang up; the player still ends with status 0
  // without ever having registered.
  ASSERT_TRUE(server.ReadFrame(text));
  server.CloseClient();
  EXPECT_EQ(player.Wait(), 0);
  EXPECT_NE(player.err().find("(log read " VANDREL_SOURCE_DIR "/data2/stand2.dat OK)"),
            std::string::npos)
      << player.err();
  // The relative path shows that this file belongs to the working directory and not to the
  // --motions folder.
  EXPECT_NE(player.err().find("(log read dataWalk/stand3.dat OK)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(here / "dataWalk" / "stand3.dat"));
  std::filesystem::remove_all(here);
}

TEST(Binary, InterruptTakesEffectAfterTheNextAnswer) {
  Connected c({}, 1);
  auto& [server, player, text] = c;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the player waits in select
  player.Signal(SIGINT);
  // Leaves time for the signal to be handled before the next message, so that the answer below
  // really comes after the interrupt.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.SendFrame("(time (now 0.04))");
  ASSERT_TRUE(server.ReadFrame(text)) << "the message after the interrupt is still answered";
  EXPECT_TRUE(server.ClientClosed());
  EXPECT_EQ(player.Wait(), 0);
  EXPECT_TRUE(EndsWith(player.out(), "closed connection to 127.0.0.1:3100\n"));
}

// Only the length prefix is sent, with no body behind it, so the player has to give up on the
// announced length alone. This exit skips the closing line that the orderly endings print.
TEST(Binary, OversizedFrameEndsWithFailure) {
  Connected c;
  auto& [server, player, text] = c;
  server.SendRaw(FakeServer::Prefix(16381));
  EXPECT_EQ(player.Wait(), 1);
  EXPECT_TRUE(EndsWith(player.err(), "message too long; aborting\n")) << player.err();
  EXPECT_EQ(player.out().find("closed connection"), std::string::npos);
}

// A reset ends with status 0 like an orderly close, and the connection lost line on the error
// output tells them apart. The limit given to Wait is there for a player that would keep looping
// on the dead socket.
TEST(Binary, ResetConnectionEndsInOrderWithoutSpinning) {
  Connected c({}, 1);
  auto& [server, player, text] = c;
  server.ResetClient();
  EXPECT_EQ(player.Wait(2000), 0);
  EXPECT_NE(player.err().find("connection lost: "), std::string::npos) << player.err();
}

}  // namespace
