// The vandrel-monitor tool against a scripted monitor port: JSON lines out, commands in.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/fake_server.h"

namespace {

// The order of the recording is kept: entry 0 is the full scene and entry 1 an update that depends
// on it.
std::vector<std::string> RecordedFrames() {
  std::ifstream file(VANDREL_SOURCE_DIR "/tests/monitor/data/monitor-sample.txt");
  std::vector<std::string> frames;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) frames.push_back(line);
  }
  return frames;
}

// parse() throws on a line that is not JSON, so a log message that strays into standard output
// fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// The tool with `input` on its standard input (closed after it) and `args` after --port.
ChildProcess StartTool(int port, const std::string& input, const std::string& args) {
  // printf takes `input` as its format inside single quotes: a \n written there becomes a line
  // end, while a percent sign or a single quote would break the command. A pipeline ends with the
  // status of its last command, so Wait() gives the tool's own status.
  return ChildProcess("/bin/sh",
                      {"-c", "printf '" + input + "' | exec " VANDREL_MONITOR_BINARY " --port=" +
                                 std::to_string(port) + " " + args});
}

TEST(MonitorTool, PrintsEveryNthFrameAndSendsItsInputAsCommands) {
  FakeServer server;
  ChildProcess tool = StartTool(
      server.port(), "(kickOff Left)\\n\\n(agent (unum 2)(team Left)(move 0 0 3 0))", "--every=4");
  ASSERT_TRUE(server.Accept());
  std::string command;
  ASSERT_TRUE(server.ReadFrame(command));
  EXPECT_EQ(command, "(kickOff Left)");
  // The empty input line between the two commands is not sent; otherwise this read would return an
  // empty frame.
  ASSERT_TRUE(server.ReadFrame(command));  // the last line has no end-of-line
  EXPECT_EQ(command, "(agent (unum 2)(team Left)(move 0 0 3 0))");

  const std::vector<std::string> frames = RecordedFrames();
  server.SendFrame(frames[1]);  // an update before the full scene: refused, nothing printed
  std::string stream;
  for (const std::string& frame : frames) stream += FakeServer::Frame(frame);
  // Split inside a length prefix and inside a frame: the tool must reassemble both.
  server.SendRaw(stream.substr(0, 2));
  // The three pieces join without a gap, as 2 + 5000 = 5002. The first holds half of the four-byte
  // length prefix.
  server.SendRaw(stream.substr(2, 5000));
  server.SendRaw(stream.substr(5002));
  server.SendFrame("((time 9))(RDS 0 1)(");
  // The tool's input ended long before this, yet it has to go on printing until the server closes
  // the stream, and then end with 0.
  server.CloseClient();
  ASSERT_EQ(tool.Wait(), 0) << tool.err();

  const std::vector<nlohmann::json> lines = JsonLines(tool.out());
  // Counting starts at the first accepted frame. If the refused update took the first place, the
  // printed ones would be frames 4, 8, 12, 16 and 20, just five lines.
  ASSERT_EQ(lines.size(), 6u) << tool.out();  // frames 1, 5, 9, 13, 17, 21
  EXPECT_EQ(lines[0]["env"]["field_length"], 21);
  EXPECT_EQ(lines[0]["env"]["goal_width"], 2);
  EXPECT_EQ(lines[0]["env"]["play_modes"][3], "PlayOn");
  EXPECT_EQ(lines[0]["robots"][0]["team"], "left");
  EXPECT_EQ(lines[0]["robots"][0]["unum"], 2);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_FALSE(lines[i].contains("env")) << i;
  EXPECT_EQ(lines[3]["time"], 1.44);
  EXPECT_EQ(lines[5]["time"], 4.64);
  EXPECT_EQ(lines[5]["play_mode"], "PlayOn");
  // Rounded to three decimals from 1.2920, 0.0976 and 0.0403.
  EXPECT_EQ(lines[5]["ball"], nlohmann::json::array({1.292, 0.098, 0.04}));
  EXPECT_EQ(lines[5]["robots"][0]["pos"], nlohmann::json::array({0.567, 0.108, 0.307}));
  const std::string& err = tool.err();
  EXPECT_NE(err.find("vandrel-monitor: frame refused: an update before any full scene\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("vandrel-monitor: frame refused: not a well-formed S-expression\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("vandrel-monitor: server closed the connection\n"), std::string::npos);
}

TEST(MonitorTool, BadArgumentsAndNoServerEndWithStatusOne) {
  // Keeps a listening port open, so the failures below come from the argument and not from a
  // refused connection.
  FakeServer unused;
  const int free_port = unused.port();
  struct {
    std::string args;
    const char* line;
  } const cases[] = {
      {"--every=0", "vandrel-monitor: bad --every value '0'\n"},
      {"--every=x", "vandrel-monitor: bad --every value 'x'\n"},
      {"--port=70000", "vandrel-monitor: bad --port value '70000'\n"},
      {"--frob", "vandrel-monitor: unknown argument '--frob' (see --help)\n"},
  };
  for (const auto& c : cases) {
    ChildProcess tool = StartTool(free_port, "", c.args);
    EXPECT_EQ(tool.Wait(), 1) << c.args;
    // Compared as a whole, so a bad argument gives exactly one line and no connection message
    // after it.
    EXPECT_EQ(tool.err(), c.line);
    EXPECT_EQ(tool.out(), "");
  }
  ChildProcess tool("/bin/sh", {"-c", "exec " VANDREL_MONITOR_BINARY " --port=1 </dev/null"});
  EXPECT_EQ(tool.Wait(), 1);
  // Only the beginning is compared, because the reason after the last colon comes from the system.
  EXPECT_EQ(tool.err().rfind("vandrel-monitor: cannot connect to 127.0.0.1:1: ", 0), 0u)
      << tool.err();
}

}  // namespace
