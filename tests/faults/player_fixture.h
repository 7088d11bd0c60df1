// The whole run loop (Init, Run, Done) in a fork of the test, against a scripted server on an
// ephemeral loopback port; a fault that made the player hang or crash costs only the fork.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "runtime/connection.h"
#include "runtime/process.h"
#include "support/child_process.h"
#include "support/fake_server.h"

namespace faults {

constexpr int kWaitLimitMs = 60 * 1000;

// What main does once the drawing socket is set up: connect, run the agent, close.
inline int RunPlayer(int port, int wait_limit_ms) {
  gHost = "127.0.0.1";
  gPort = port;
  SetSelectTimeoutForTesting(wait_limit_ms);
  if (!Init()) return 1;
  const int status = Run();
  Done();
  return status;
}

// A player connected to its own server; construct it before starting any thread.
struct Match {
  explicit Match(int wait_limit_ms = kWaitLimitMs)
      : player([port = server.port(), wait_limit_ms] { return RunPlayer(port, wait_limit_ms); }) {}

  FakeServer server;
  ChildProcess player;
};

// The scene request and the init message, answered to the first message.
inline ::testing::AssertionResult Register(FakeServer& server) {
  if (!server.Accept()) return ::testing::AssertionFailure() << "the player did not connect";
  std::string text;
  if (!server.ReadFrame(text) || text != "(scene rsg/agent/nao/nao.rsg)") {
    return ::testing::AssertionFailure() << "no scene request but '" << text << "'";
  }
  server.SendFrame("(time (now 0.00))");
  if (!server.ReadFrame(text) || text.rfind("(init ", 0) != 0) {
    return ::testing::AssertionFailure() << "no init message but '" << text << "'";
  }
  return ::testing::AssertionSuccess();
}

// Cycle `k`: the head straight and the ball in sight at 8·k/100 degrees to the left, so the head
// follows it and the answer begins with he1 at k/100. This holds for fewer than 200 following
// cycles in all: the 200th stops the head for a forced sweep.
// The first cycle after the init names the uniform number, as a server does.
inline const char* Registered(int k) {
  return k == 1 ? "(unum 2) (team left) " : "";
}

inline std::string Cycle(int k) {
  char text[256];
  std::snprintf(text, sizeof text,
                "(time (now %.2f))(GS %s(t 0.00) (pm BeforeKickOff))(HJ (n hj1) (ax 0.00))"
                "(HJ (n hj2) (ax 0.00))(See (B (pol 2.00 %.2f 0.00)))",
                0.02 * (k + 1), Registered(k), 0.08 * k);
  return text;
}
inline std::string HeadAnswer(int k) {
  char text[64];
  std::snprintf(text, sizeof text, "(he1 %.2f) (he2 0.00)", k / 100.0);
  return text;
}

// Sends `k` cycles one by one and checks that each is answered as itself.
inline ::testing::AssertionResult PlayCycles(FakeServer& server, int cycles) {
  for (int k = 1; k <= cycles; ++k) {
    server.SendFrame(Cycle(k));
    std::string answer;
    if (!server.ReadFrame(answer)) {
      return ::testing::AssertionFailure() << "cycle " << k << " was not answered";
    }
    if (answer.rfind(HeadAnswer(k), 0) != 0) {
      return ::testing::AssertionFailure() << "cycle " << k << " answered with " << answer;
    }
  }
  return ::testing::AssertionSuccess();
}

// Sends `stream` in pieces of the given sizes with a pause after each, so that they reach the
// player apart (all of it at once when there are none), then ends the stream; meanwhile reads
// the answers until the player closes. The player must have been registered.
inline std::vector<std::string> Exchange(Match& match, const std::string& stream,
                                         const std::vector<size_t>& pieces = {}) {
  std::thread writer([&] {
    size_t sent = 0;
    for (const size_t size : pieces) {
      match.server.SendRaw(stream.substr(sent, size));
      sent += size;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    match.server.SendRaw(stream.substr(sent));
    match.server.ShutdownWrite();
  });
  std::vector<std::string> answers;
  std::string answer;
  while (match.server.ReadFrame(answer)) answers.push_back(answer);
  // A player that stopped reading but lives on would keep the writer blocked.
  if (!match.server.ClientClosed(0)) match.player.Signal(SIGKILL);
  writer.join();
  return answers;
}

}  // namespace faults
