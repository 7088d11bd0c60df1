// The practice server on loopback, driven by scripted clients: registration, the first
// messages, lockstep, late and malformed answers, oversized frames and dropped connections.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "practice/server.h"

namespace practice {
namespace {

// A player's side of the connection: length-prefixed frames over a blocking socket.
class ScriptedClient {
 public:
  // `receive_buffer`: the socket's receive buffer in bytes (0: the system's).
  explicit ScriptedClient(int port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~ScriptedClient() { close(); }

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  void send(const std::string& text) { send_raw(frame(text)); }
  void send_raw(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  static std::string frame(const std::string& text) {
    const uint32_t n = htonl(static_cast<uint32_t>(text.size()));
    return std::string(reinterpret_cast<const char*>(&n), 4) + text;
  }

  // The next message, or nothing when none comes within `timeout_ms` or the server closed.
  std::optional<std::string> receive(int timeout_ms = 3000) {
    std::string header, body;
    if (!read_exactly(4, header, timeout_ms)) return std::nullopt;
    uint32_t n;
    std::memcpy(&n, header.data(), 4);
    if (!read_exactly(ntohl(n), body, timeout_ms)) return std::nullopt;
    return body;
  }

  // True when the server has closed the connection (end of stream within the time-out).
  bool closed_by_server(int timeout_ms = 3000) {
    std::string ignored;
    while (read_exactly(1, ignored, timeout_ms)) ignored.clear();
    return eof_;
  }

 private:
  bool read_exactly(size_t n, std::string& out, int timeout_ms) {
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) return false;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got <= 0) {
        eof_ = true;
        return false;
      }
      out.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
};

bool contains(const std::optional<std::string>& message, const std::string& part) {
  return message && message->find(part) != std::string::npos;
}

// A server on an ephemeral loopback port, run on its own thread until the test stops it.
class PracticeProtocol : public testing::Test {
 protected:
  void start(ServerOptions options = {}) {
    options.port = 0;
    if (options.answer_wait == 1.0) options.answer_wait = 0.2;
    server_.emplace(options, Scenario{});
    std::string error;
    ASSERT_TRUE(server_->open(error)) << error;
    thread_ = std::thread([this] { facts_ = server_->run(stop_); });
  }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void TearDown() override { stop(); }
  // Ends the run in lockstep: the stop is asked for before the clients answer their last
  // messages, so no further message waits for an answer.
  void finish(std::initializer_list<ScriptedClient*> clients) {
    stop_ = true;
    for (ScriptedClient* c : clients) c->send("");
    stop();
  }
  int port() const { return server_->port(); }
  const Match& match() const { return server_->match(); }

  // Connects and registers; returns the client after it has read the first GS with its number.
  std::unique_ptr<ScriptedClient> registered(int unum, const std::string& team,
                                             const std::string& scene = "rsg/agent/nao/nao.rsg") {
    auto client = std::make_unique<ScriptedClient>(port());
    EXPECT_TRUE(client->connected());
    client->send("(scene " + scene + ")");
    EXPECT_TRUE(client->receive());
    client->send("(init (unum " + std::to_string(unum) + ")(teamname " + team + "))");
    return client;
  }

  std::optional<Server> server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  RunFacts facts_;
};

TEST_F(PracticeProtocol, RegistrationAndTheFirstMessages) {
  start();
  ScriptedClient client(port());
  ASSERT_TRUE(client.connected());
  client.send("(scene rsg/agent/nao/nao.rsg)");
  // The body exists at once and its messages start, without a team yet.
  const auto first = client.receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rfind("(time (now 0.00))(GS (sl 0) (sr 0) (t 0.00) (pm BeforeKickOff))", 0), 0u)
      << *first;
  client.send("(init (unum 2)(teamname Korvale))");
  const auto second = client.receive();
  EXPECT_TRUE(contains(second, "(GS (unum 2) (team left) (sl 0)")) << second.value_or("");
  client.send("(he1 1)");
  const auto third = client.receive();
  EXPECT_TRUE(contains(third, "(GS (sl 0) (sr 0) (t 0.00) (pm BeforeKickOff))"));
  EXPECT_FALSE(contains(third, "unum"));
  EXPECT_TRUE(contains(third, "(time (now 0.02))"));
  EXPECT_TRUE(contains(third, "(HJ (n hj1) (ax 1.15))"));
  client.send("");  // the speed stays in force
  EXPECT_TRUE(contains(client.receive(), "(HJ (n hj1) (ax 2.29))"));
  finish({&client});
  ASSERT_EQ(match().players().size(), 1u);
  EXPECT_EQ(match().players()[0].unum, 2);
  EXPECT_EQ(match().players()[0].late_answers, 0);
}

TEST_F(PracticeProtocol, AnInitInTheSameBurstAsTheSceneIsIgnored) {
  start();
  ScriptedClient client(port());
  client.send_raw(ScriptedClient::frame("(scene rsg/agent/nao/nao.rsg)") +
                  ScriptedClient::frame("(init (unum 4)(teamname Korvale))"));
  ASSERT_TRUE(client.receive());
  // Still unregistered: the clock waits, nothing more comes.
  EXPECT_FALSE(client.receive(300));
  EXPECT_EQ(match().players()[0].team, Team::kNone);
  client.send("(init (unum 4)(teamname Korvale))");
  EXPECT_TRUE(contains(client.receive(), "(unum 4) (team left)"));
  finish({&client});
}

TEST_F(PracticeProtocol, LockstepWaitsForTheAnswerAndCountsLateOnes) {
  ServerOptions options;
  options.answer_wait = 0.3;
  start(options);
  auto client = registered(2, "Korvale");
  ASSERT_TRUE(contains(client->receive(), "(now 0.00)"));
  // A slow answer inside the wait keeps the lockstep: the next message is the next cycle.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client->send("(he1 1)");
  ASSERT_TRUE(contains(client->receive(), "(now 0.02)"));
  // No answer: the server goes on after its wait and counts it late.
  const auto next = client->receive(2000);
  ASSERT_TRUE(contains(next, "(now 0.04)"));
  // The late answer is applied in the next cycle: the head stopped one cycle later.
  client->send("(he1 0)");
  client->send("(he1 0)");
  ASSERT_TRUE(client->receive());
  finish({client.get()});
  const Player& player = match().players()[0];
  EXPECT_EQ(player.late_answers, 1);
  EXPECT_NEAR(player.robot.angle(kHeadYaw), 0.04, 1e-9);
  EXPECT_GE(player.slowest_answer, 0.09);
}

TEST_F(PracticeProtocol, MalformedTextAndUnknownEffectorsAreCountedAndPlayGoesOn) {
  start();
  auto client = registered(3, "Korvale");
  ASSERT_TRUE(client->receive());
  client->send("(he1 1");
  ASSERT_TRUE(client->receive());
  client->send("(foo 2)(he2 0.5)");
  ASSERT_TRUE(client->receive());
  client->send("(he1 x)");
  ASSERT_TRUE(client->receive());
  finish({client.get()});
  const Player& player = match().players()[0];
  EXPECT_EQ(player.malformed, 3);
  EXPECT_TRUE(player.present);
  // The rest of the message acted: the head pitch has turned for three cycles since.
  EXPECT_NEAR(player.robot.angle(kHeadPitch), 3 * 0.5 * 0.02, 1e-9);
}

TEST_F(PracticeProtocol, AnOversizedFrameDropsTheConnectionAndTheMatchGoesOn) {
  ServerOptions options;
  options.players = 2;
  start(options);
  auto good = registered(1, "Korvale");
  auto bad = registered(2, "Korvale");
  ASSERT_TRUE(good->receive());
  ASSERT_TRUE(bad->receive());
  std::string header(4, '\0');
  const uint32_t n = htonl(16381);
  std::memcpy(header.data(), &n, 4);
  bad->send_raw(header);
  good->send("(he1 1)");
  EXPECT_TRUE(bad->closed_by_server());
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(good->receive());
    if (i < 4) good->send("");
  }
  finish({good.get()});
  EXPECT_FALSE(match().players()[1].present);
  EXPECT_TRUE(match().players()[0].present);
  EXPECT_EQ(match().players()[0].late_answers, 0);
}

// The head yaw a message reports, "(HJ (n hj1) (ax A))".
std::string head_yaw(const std::string& message) {
  const size_t at = message.find("(HJ (n hj1) (ax ");
  return at == std::string::npos ? "" : message.substr(at, message.find(')', at + 16) - at);
}

TEST_F(PracticeProtocol, AnswersThatComeWhileOthersAreSentCountInTheirCycle) {
  // Twelve players on three threads, answering at once: many answers come in while the
  // threads still send the others' messages. One player leaves and one breaks the framing on
  // the way; every other answer is applied in its own cycle, none late.
  ServerOptions options;
  options.players = 12;
  options.threads = 3;
  start(options);
  std::vector<std::unique_ptr<ScriptedClient>> clients;
  for (int i = 0; i < 12; ++i) {
    clients.push_back(registered(i % 6 + 1, i < 6 ? "Korvale" : "Rivals"));
  }
  const size_t leaver = 4, breaker = 9;
  std::vector<std::string> yaws(clients.size());
  for (int cycle = 0; cycle < 40; ++cycle) {
    for (size_t i = 0; i < clients.size(); ++i) {
      if (!clients[i] || (i == breaker && cycle > 20)) continue;
      const auto message = clients[i]->receive();
      ASSERT_TRUE(message) << "player " << i << ", cycle " << cycle;
      yaws[i] = head_yaw(*message);
      if (cycle == 20 && i == leaver) {
        clients[i].reset();
      } else if (cycle == 20 && i == breaker) {
        clients[i]->send_raw(std::string("\x7f\0\0\0", 4));
      } else {
        clients[i]->send("(he1 1)");
      }
    }
  }
  EXPECT_TRUE(clients[breaker]->closed_by_server());
  stop_ = true;
  for (size_t i = 0; i < clients.size(); ++i) {
    if (clients[i] && i != breaker) clients[i]->send("");
  }
  stop();
  for (size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(i);
    const Player& player = match().players()[i];
    if (i == leaver || i == breaker) {
      EXPECT_FALSE(player.present);
      continue;
    }
    EXPECT_TRUE(player.present);
    EXPECT_EQ(player.late_answers, 0);
    EXPECT_EQ(yaws[i], yaws[0]);
  }
  EXPECT_EQ(yaws[0], "(HJ (n hj1) (ax 44.69");
}

TEST_F(PracticeProtocol, APlayerThatStopsReadingIsDroppedAndWhatItGotCameWhole) {
  // The clock runs on without answers; the player reads nothing until its socket takes no more
  // and 4 MB wait on the server (the last message only partly taken). What it got by then is
  // every message whole and in order, up to the one that was cut.
  ServerOptions options;
  options.answer_wait = 0;
  start(options);
  ScriptedClient client(port(), 4096);
  ASSERT_TRUE(client.connected());
  client.send("(scene rsg/agent/nao/nao.rsg)");
  ASSERT_TRUE(client.receive());
  client.send("(init (unum 2)(teamname Korvale))");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int messages = 0;
  double last_time = -1;
  // Bounded: a server that never dropped the player would send on while it reads.
  while (const auto message = messages < 100000 ? client.receive(500) : std::nullopt) {
    ASSERT_EQ(message->rfind("(time (now ", 0), 0u) << "message " << messages;
    const double time = std::atof(message->c_str() + 11);
    if (last_time >= 0) {
      ASSERT_NEAR(time, last_time + 0.02, 1e-6) << "message " << messages;
    }
    last_time = time;
    ++messages;
  }
  ASSERT_LT(messages, 100000);
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_GT(messages, 1000);
  stop();
  EXPECT_FALSE(match().players()[0].present);
}

TEST_F(PracticeProtocol, ADroppedConnectionRemovesItsRobotOnly) {
  ServerOptions options;
  options.players = 2;
  start(options);
  auto stays = registered(1, "Korvale");
  auto leaves = registered(1, "Rivals");
  ASSERT_TRUE(stays->receive());
  ASSERT_TRUE(contains(leaves->receive(), "(team right)"));
  leaves->close();
  for (int i = 0; i < 5; ++i) {
    stays->send("");
    ASSERT_TRUE(stays->receive());
  }
  finish({stays.get()});
  EXPECT_FALSE(match().players()[1].present);
  EXPECT_EQ(match().players()[1].team, Team::kRight);
  EXPECT_EQ(match().players()[0].late_answers, 0);
}

TEST_F(PracticeProtocol, AThirdTeamIsRefused) {
  ServerOptions options;
  options.players = 2;
  start(options);
  auto left = registered(1, "A");
  auto right = registered(1, "B");
  auto third = registered(1, "C");
  EXPECT_TRUE(third->closed_by_server());
  ASSERT_TRUE(contains(left->receive(), "(team left)"));
}

// The lines of the server's log that contain `part`.
int log_lines_with(const std::string& log, const std::string& part) {
  std::istringstream lines(log);
  int n = 0;
  for (std::string line; std::getline(lines, line);) {
    n += line.rfind("practice: ", 0) == 0 && line.find(part) != std::string::npos;
  }
  return n;
}

TEST_F(PracticeProtocol, PastTheTypeLimitsARobotKeepsItsBodyAndMessagesButJoinsNoTeam) {
  testing::internal::CaptureStderr();
  ServerOptions options;
  options.type_limits = true;
  options.players = 8;  // the refused robot does not count: the clock waits for a ninth
  start(options);
  std::vector<std::unique_ptr<ScriptedClient>> clients;
  for (int unum = 1; unum <= 8; ++unum) clients.push_back(registered(unum, "Korvale"));
  ScriptedClient& refused = *clients.back();
  EXPECT_FALSE(refused.receive(300));  // seven registered: the clock stands still
  clients.push_back(registered(8, "Korvale", "rsg/agent/nao/nao_hetero.rsg 1"));
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (size_t i = 0; i < clients.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "client " << i << " cycle " << cycle);
      const auto message = clients[i]->receive();
      ASSERT_TRUE(message);
      const bool named = message->find("(GS (unum") != std::string::npos;
      EXPECT_EQ(named, cycle == 0 && i != 7) << *message;
      if (i == 8 && cycle == 0) {
        EXPECT_TRUE(contains(message, "(GS (unum 8) (team left)"));
      }
      if (cycle < 2) clients[i]->send("(he1 1)");
    }
  }
  stop_ = true;
  for (auto& c : clients) c->send("");
  stop();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log_lines_with(log,
                           "init as Korvale number 8 refused: no more robots of type 0 are "
                           "allowed (at most 7 robots of one type in team Korvale)"),
            1)
      << log;
  EXPECT_EQ(log_lines_with(log, "refused"), 1) << log;
  const Player& body = match().players()[7];
  EXPECT_TRUE(body.present);
  EXPECT_EQ(body.team, Team::kNone);
  EXPECT_NEAR(body.robot.angle(kHeadYaw), 0.06, 1e-9);  // its commands act: three cycles at 1 rad/s
  EXPECT_EQ(match().players()[8].robot.type(), 1);
  EXPECT_EQ(match().players()[8].unum, 8);
}

TEST_F(PracticeProtocol, AHeteroSceneWithoutARobotTypeIsRefused) {
  testing::internal::CaptureStderr();
  start();
  ScriptedClient bad(port());
  bad.send("(scene rsg/agent/nao/nao_hetero.rsg 5)");
  EXPECT_TRUE(bad.closed_by_server());
  // A robot with toes: its toe effectors are known, its toes reported.
  auto toes = registered(2, "Korvale", "rsg/agent/nao/nao_hetero.rsg 4");
  ASSERT_TRUE(contains(toes->receive(), "(HJ (n llj7) (ax 0.00))"));
  toes->send("(lle7 1)(rle7 -1)");
  EXPECT_TRUE(contains(toes->receive(), "(HJ (n llj6) (ax 0.00))(HJ (n llj7) (ax 1.15))"));
  finish({toes.get()});
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log_lines_with(log,
                           "connection 1: rsg/agent/nao/nao_hetero.rsg 5: no such robot "
                           "type (robot types 0 to 4); refused"),
            1)
      << log;
  ASSERT_EQ(match().players().size(), 1u);
  EXPECT_EQ(match().players()[0].robot.type(), 4);
  EXPECT_EQ(match().players()[0].malformed, 0);
}

TEST_F(PracticeProtocol, TheRunEndsAfterItsDurationAndClosesEveryConnection) {
  ServerOptions options;
  options.duration = 0.1;
  start(options);
  auto client = registered(2, "Korvale");
  int messages = 0;
  while (auto m = client->receive(2000)) {
    ++messages;
    client->send("");
  }
  EXPECT_TRUE(client->closed_by_server());
  if (thread_.joinable()) thread_.join();
  EXPECT_EQ(messages, 5);
  EXPECT_EQ(facts_.stop_reason, "time");
  EXPECT_NEAR(match().time(), 0.1, 1e-9);
}

}  // namespace
}  // namespace practice
