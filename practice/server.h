// The practice server's network side: it listens for players, frames their messages, and runs
// the match in lockstep (or paced in real time), one cycle at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "practice/commands.h"
#include "practice/match.h"
#include "practice/report.h"
#include "practice/scenario.h"
#include "practice/work_pool.h"

namespace practice {

constexpr size_t kMaxPlayerPayload = 16380;  // longer frames from players break the framing

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 3100;  // 0: any free port
  double duration = 300;
  double kickoff_at = 3;
  bool realtime = false;
  double answer_wait = 1.0;  // wall seconds a cycle waits for the answers
  bool noise = false;
  unsigned seed = 1;
  int players = 1;                // the clock starts once this many players have registered …
  double registration_wait = 30;  // … or after this many wall seconds with at least one
  bool record = false;            // keep every cycle for a trace or a picture
  FieldSize field;
  Team first_kickoff = Team::kLeft;
  bool type_limits = false;   // a stock server's robot-type limits per team
  bool falls = true;          // with the noise: robots push each other and fall by situation
  bool measured_ball = true;  // with the noise: the ball as measured on the real server
  bool touch_rule = false;    // with the noise: crowds lose a robot to a side line (touch_rule.h)
  int threads = 0;            // threads that build and send a cycle's messages; 0: as many as suit
  std::function<void(const Match&)> after_cycle;  // sees the match after every cycle
};

class Server {
 public:
  Server(const ServerOptions& options, Scenario scenario);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listening socket; on failure returns false with the reason.
  bool open(std::string& error);
  int port() const { return port_; }

  // Plays the match to its end and closes every connection. `interrupted` is polled once per
  // cycle (a signal handler or another thread sets it).
  RunFacts run(const std::atomic<bool>& interrupted);

  const Match& match() const { return match_; }

 private:
  using Clock = std::chrono::steady_clock;
  // How a read of everything that has arrived ended.
  enum class ReadEnd { kEmptied, kClosed, kError };
  struct Answer {
    Commands commands;
    long sent_before;  // messages the player had been sent when the answer arrived
  };
  struct Connection {
    int fd = -1;
    int id = 0;
    int body = -1;
    std::string in;
    size_t in_start = 0;
    std::string out;
    size_t out_start = 0;
    bool watching_out = false;         // epoll reports when the socket takes more
    std::string message;               // this cycle's perceptor message
    int send_error = 0;                // what a send in the cycle's threads met (errno), for later
    std::atomic<bool> sending{false};  // a pool thread is writing and sending its message
    // An early read (while the pool sends) met what only the wait may act on: the stream's
    // end, an error (errno in early_error) or an oversized frame.
    bool read_again = false;
    ReadEnd early_end = ReadEnd::kEmptied;
    int early_error = 0;
    long sent = 0, answered = 0, late_counted = 0;
    std::deque<Clock::time_point> sent_at;
    double slowest_answer = 0;  // wall seconds; the player's count takes it after each wait
    std::vector<Answer> answers;
    int problems_logged = 0;
    bool late_logged = false;
  };

  bool wait_for_registrations(const std::atomic<bool>& interrupted);
  std::string stop_reason(const std::atomic<bool>& interrupted) const;
  // Messages out, answers in (lockstep or paced), answers applied, one step of the match.
  void play_cycle(Clock::time_point first_cycle);
  void send_perceptors();
  void wait_for_answers(Clock::time_point deadline, bool until_deadline);
  void count_late_answers();
  void apply_answers();
  void apply(Connection& c);

  void poll_once(int timeout_ms);
  void accept_connections();
  void receive(Connection& c);
  void receive_early_answers();
  ReadEnd read_in(Connection& c, int& error);
  // Takes the complete frames read; `may_close`: an oversized frame closes the connection,
  // otherwise it is left for the next call.
  void take_frames(Connection& c, bool may_close = true);
  void count_slowest_answer(Connection& c);
  void on_frame(Connection& c, std::string_view text);
  void send_message(Connection& c);
  void frame_message(Connection& c);
  int write_out(Connection& c);
  void flush(Connection& c);
  void after_write(Connection& c, int error);
  void close_connection(Connection& c, const std::string& reason);
  void close_body(int body, const std::string& reason);
  void remove_closed();
  std::string label(const Connection& c) const;
  Connection* connection_of(int body);
  bool all_answered() const;
  int registered_players() const;

  ServerOptions options_;
  Match match_;
  ScenarioRunner scenario_;
  CommandReader reader_;
  int listener_ = -1;
  int epoll_ = -1;
  int port_ = 0;
  int next_id_ = 1;
  bool clock_running_ = false;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<Connection*> cycle_;  // this cycle's connections in play order
  std::unique_ptr<WorkPool> pool_;
};

}  // namespace practice
