/*
 * Runs a match over TCP, with one epoll loop on the calling thread and a worker pool that builds
 * and sends perceptor messages. Bytes from a player collect in its connection, are cut into
 * length-prefixed frames, parsed into answers and queued. Before the clock starts answers are
 * applied at once, so that players can register; afterwards they wait for the cycle's apply step,
 * which goes in play order. open() has to succeed before run(). A closed connection only gets its
 * descriptor set to -1 and stays in the list until remove_closed(), because pointers to it may
 * still be in use.
 */
#include "practice/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>
#include <utility>

namespace practice {

namespace {

constexpr double kRealtimeCycle = 0.02;        // wall seconds per cycle with --realtime
constexpr size_t kMaxPendingOutput = 1 << 22;  // a player that stops reading is dropped
// Also sizes the epoll event arrays, which have one more entry for the listener.
constexpr int kMaxConnections = 64;
constexpr int kMaxProblemLogs = 5;

void log_line(const std::string& text) {
  std::cerr << "practice: " << text << '\n';
}

// Rounds up, so that a fraction of a millisecond still left does not become a zero timeout and a
// busy loop: 0.4 ms gives 1, 20 ms gives 21, a passed deadline 0. Waits are capped at 1001 ms;
// wait_for_answers loops for longer ones.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 1000)) + (left.count() > 0 ? 1 : 0);
}

std::chrono::steady_clock::duration seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(s));
}

// Why a robot past the type limits was refused, in a stock server's words and the rule's.
std::string type_limit_text(int type, const std::string& team, InitResult result) {
  const std::string no_more = "no more robots of type " + std::to_string(type) + " are allowed";
  if (result == InitResult::kTooManyOfType) {
    return no_more + " (at most " + std::to_string(kMaxRobotsOfOneType) +
           " robots of one type in team " + team + ")";
  }
  return no_more + " (at most " + std::to_string(kMaxRobotsOfTwoTypes) +
         " robots in the two most used types together in team " + team + ")";
}

// Threads for a cycle's messages unless told: a quarter of the cores, at most 4 (on a 15-core
// virtual machine, 3 took 40 s of play from 5.6 to 4.4 s; more took longer again, and so did
// workers that spun instead of sleeping), so that matches side by side leave their players room.
int default_threads() {
  // hardware_concurrency() may return 0 when the count is unknown; the clamp then still gives one
  // thread.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores / 4, 1, 4);
}

// Big-endian, the order frame_message writes: bytes 0, 0, 1, 2 give 258. The bytes are read as
// unsigned so that values above 127 are not sign-extended into the higher bits.
uint32_t read_length(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

}  // namespace

// Falls, the measured ball and the touch rule take effect only together with noise: without it all
// three are off, whatever their own options say.
Server::Server(const ServerOptions& options, Scenario scenario)
    : options_(options),
      match_(MatchSettings{options.kickoff_at, options.noise, options.seed, options.record,
                           options.field, options.first_kickoff, options.type_limits,
                           options.noise && options.falls, options.noise && options.measured_ball,
                           options.noise && options.touch_rule}),
      scenario_(std::move(scenario)),
      pool_(std::make_unique<WorkPool>(options.threads > 0 ? options.threads : default_threads())) {
}

Server::~Server() {
  for (auto& c : connections_) {
    if (c->fd >= 0) ::close(c->fd);
  }
  if (listener_ >= 0) ::close(listener_);
  if (epoll_ >= 0) ::close(epoll_);
}

// On failure the descriptors opened so far stay in their members, and the destructor closes them.
bool Server::open(std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options_.port));
  // inet_pton accepts numeric addresses only, so this one name is translated by hand.
  const std::string host = options_.host == "localhost" ? "127.0.0.1" : options_.host;
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + options_.host;
    return false;
  }
  // Non-blocking, because accept_connections() calls accept until it fails and would otherwise
  // hang once the queue is empty.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 32) != 0) {
    error = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " +
            std::strerror(errno);
    return false;
  }
  // Reads the port back from the socket: with port 0 the system chooses one, and only this call
  // tells which.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event listening{};
  listening.events = EPOLLIN;
  // A null pointer marks the listener's events; those of a player carry its Connection.
  listening.data.ptr = nullptr;
  if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &listening) != 0) {
    error = std::string("epoll: ") + std::strerror(errno);
    return false;
  }
  return true;
}

RunFacts Server::run(const std::atomic<bool>& interrupted) {
  const Clock::time_point started = Clock::now();
  RunFacts facts;
  scenario_.start(match_);
  if (!wait_for_registrations(interrupted)) {
    facts.stop_reason = interrupted ? "interrupted" : "no players";
  } else {
    // From here on on_frame() queues answers for the cycle instead of applying them, and receive()
    // no longer sends a first message by itself.
    clock_running_ = true;
    match_.start_clock();
    const Clock::time_point first_cycle = Clock::now();
    while ((facts.stop_reason = stop_reason(interrupted)).empty()) play_cycle(first_cycle);
  }
  for (auto& c : connections_) {
    if (c->fd >= 0) {
      // A single attempt that does not block: what the socket will not take now is not sent any
      // more.
      flush(*c);
      ::close(c->fd);
      // Keeps the destructor from closing the same descriptor number again.
      c->fd = -1;
    }
  }
  facts.wall_seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return facts;
}

// The order matters: lateness is judged before the answers are used, scenario events act on top of
// the players' commands but ahead of the step, and closed connections are erased last, when no
// pointer to them is in use.
void Server::play_cycle(Clock::time_point first_cycle) {
  send_perceptors();
  if (options_.realtime) {
    // Deadlines count from the first cycle, not from the previous one, so a slow cycle does not
    // shift all later ones: with cycle() at 4 the wait ends 0.1 s after the start.
    wait_for_answers(first_cycle + seconds(kRealtimeCycle * double(match_.cycle() + 1)), true);
  } else {
    // Here the wait is only an upper bound; it ends as soon as every player has answered.
    wait_for_answers(Clock::now() + seconds(options_.answer_wait), false);
  }
  count_late_answers();
  apply_answers();
  for (int body : scenario_.apply_due(match_)) close_body(body, "closed by the scenario");
  match_.step();
  if (options_.after_cycle) options_.after_cycle(match_);
  remove_closed();
}

// Returns false when interrupted or when nobody registered in time; a partly filled match still
// starts once the wait is over.
bool Server::wait_for_registrations(const std::atomic<bool>& interrupted) {
  const Clock::time_point give_up = Clock::now() + seconds(options_.registration_wait);
  while (registered_players() < options_.players) {
    if (interrupted) return false;
    if (Clock::now() >= give_up) {
      if (registered_players() == 0) {
        log_line("no player registered within " + std::to_string(int(options_.registration_wait)) +
                 " s");
        return false;
      }
      log_line("starting with " + std::to_string(registered_players()) + " of " +
               std::to_string(options_.players) + " players");
      return true;
    }
    // The short timeout lets the loop notice an interrupt or the end of the wait even when no
    // player sends anything.
    poll_once(50);
    remove_closed();
  }
  return true;
}

std::string Server::stop_reason(const std::atomic<bool>& interrupted) const {
  if (interrupted) return "interrupted";
  // The tolerance makes a time that is a rounding error short of the duration count as reached.
  if (match_.time() + 1e-9 >= options_.duration) return "time";
  if (match_.referee().half_over()) return "half time";
  return scenario_.stop_reason(match_);
}

int Server::registered_players() const {
  int n = 0;
  // A body whose init has not been accepted has no team yet and does not count.
  for (const Player& p : match_.players()) n += p.present && p.team != Team::kNone;
  return n;
}

void Server::send_perceptors() {
  // Built and sent on the pool's threads, in no set order: each robot draws its noise from a
  // stream of its own, and what every message shares is worked out first.
  cycle_.clear();
  for (const int body : match_.play_order()) {
    if (Connection* c = connection_of(body)) cycle_.push_back(c);
  }
  // Raised for all before the pool starts, so that receive_early_answers() leaves alone even a
  // connection whose turn has not come yet.
  for (Connection* c : cycle_) c->sending.store(true, std::memory_order_relaxed);
  match_.prepare_perceptors();
  pool_->run(
      static_cast<int>(cycle_.size()),
      [this](int i) {
        Connection& c = *cycle_[i];
        frame_message(c);
        // Not flush(): that may close the connection, log and change the match, which has to wait
        // for the main thread. The error is kept for after_write().
        c.send_error = write_out(c);
        // Pairs with the acquire load in receive_early_answers(): whoever sees false also sees the
        // counters and send times that frame_message() wrote, which on_frame() uses.
        c.sending.store(false, std::memory_order_release);
      },
      [this] { receive_early_answers(); });
  // What a send or an early read met is dealt with here, in play order, on this thread.
  for (Connection* c : cycle_) after_write(*c, c->send_error);
  // Finishes the early reads that met an end, an error or an oversized frame.
  for (Connection* c : cycle_) {
    if (c->fd >= 0 && c->read_again) receive(*c);
  }
}

void Server::receive_early_answers() {
  // While the pool's threads still send, the answers of the players whose message is out are
  // read and parsed as they come, instead of after the last send. The threads read the match,
  // so nothing here changes it: anything else (a new connection, output left to send, a
  // connection that ended, a bad frame) waits for this thread's own turn.
  epoll_event events[kMaxConnections + 1];
  const int n = ::epoll_wait(epoll_, events, kMaxConnections + 1, 0);
  for (int i = 0; i < n; ++i) {
    auto* c = static_cast<Connection*>(events[i].data.ptr);
    // Skipped events are not lost: epoll is level-triggered here and reports them again at the
    // next wait.
    if (c == nullptr || c->fd < 0 || c->body < 0 || c->read_again) continue;
    if (c->sending.load(std::memory_order_acquire) || !(events[i].events & EPOLLIN)) continue;
    c->early_end = read_in(*c, c->early_error);
    c->read_again = c->early_end != ReadEnd::kEmptied;
    take_frames(*c, false);
  }
}

// Null when no open connection holds the body, as after a disconnect.
Server::Connection* Server::connection_of(int body) {
  for (auto& c : connections_) {
    if (c->fd >= 0 && c->body == body) return c.get();
  }
  return nullptr;
}

void Server::send_message(Connection& c) {
  frame_message(c);
  flush(c);
}

void Server::frame_message(Connection& c) {
  match_.write_perceptors(c.body, c.message);
  // The prefix holds the length of the message alone, without its own four bytes.
  const uint32_t n = static_cast<uint32_t>(c.message.size());
  const char prefix[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  c.out.append(prefix, 4);
  c.out += c.message;
  ++c.sent;
  // One time per message sent; on_frame() takes them off the front, one per answer.
  c.sent_at.push_back(Clock::now());
}

// Answers are matched by count alone: a player with 10 messages sent and 9 answered holds up the
// wait until one more frame comes or the deadline passes. Connections without a body are not
// waited for.
bool Server::all_answered() const {
  for (const auto& c : connections_) {
    if (c->fd >= 0 && c->body >= 0 && c->answered < c->sent) return false;
  }
  return true;
}

// With `until_deadline` the whole time is used even if all have answered, which keeps the
// real-time pace.
void Server::wait_for_answers(Clock::time_point deadline, bool until_deadline) {
  while (true) {
    if (!until_deadline && all_answered()) return;
    const int timeout = milliseconds_until(deadline);
    if (timeout <= 0 && Clock::now() >= deadline) return;
    poll_once(timeout);
  }
}

void Server::count_late_answers() {
  for (auto& c : connections_) {
    if (c->fd < 0 || c->body < 0) continue;
    count_slowest_answer(*c);
    // Each unanswered message is counted once, however long its answer takes: with 10 sent, 8
    // answered and 9 already dealt with, one is added.
    const long counted = std::max(c->answered, c->late_counted);
    if (c->sent > counted) {
      match_.players()[c->body].late_answers += static_cast<int>(c->sent - counted);
      if (!c->late_logged) {
        log_line(label(*c) +
                 ": no answer in time; late answers are applied in the next cycle "
                 "and counted");
        c->late_logged = true;
      }
    }
    c->late_counted = c->sent;
  }
}

// Kept on the connection while answers are read (the pool's threads may be reading the match
// then), and taken into the player's count here.
void Server::count_slowest_answer(Connection& c) {
  double& slowest = match_.players()[c.body].slowest_answer;
  slowest = std::max(slowest, c.slowest_answer);
}

void Server::apply_answers() {
  // Bodies in play order, then connections that have not asked for a body yet.
  for (const int body : match_.play_order()) {
    if (Connection* c = connection_of(body)) apply(*c);
  }
  for (auto& c : connections_) {
    if (c->fd >= 0 && c->body < 0) apply(*c);
  }
}

void Server::apply(Connection& c) {
  for (Answer& a : c.answers) {
    // An earlier answer in this queue may have closed the connection.
    if (c.fd < 0) break;
    Commands& commands = a.commands;
    if (commands.problems > 0) {
      if (c.body >= 0) match_.players()[c.body].malformed += commands.problems;
      if (c.problems_logged < kMaxProblemLogs) {
        log_line(
            label(c) + ": " + commands.first_problem +
            (++c.problems_logged == kMaxProblemLogs ? " (further problems are only counted)" : ""));
      }
    }
    // Without a body there is nothing to command; only the problems above are reported.
    if (c.body < 0) continue;
    if (commands.init) {
      // `sent_before` is the number of messages sent when the frame was parsed, so an init in the
      // same burst as the scene request has 0. Only the init is ignored; the other commands of the
      // frame still apply.
      if (a.sent_before == 0) {
        log_line(label(c) + ": init sent before the first perceptor message; ignored");
      } else {
        const InitResult result = match_.init(c.body, commands.init_unum, commands.init_team);
        switch (result) {
          case InitResult::kAccepted:
            log_line(label(c) + " registered as " + commands.init_team);
            break;
          case InitResult::kAlreadyRegistered:
            log_line(label(c) + ": second init ignored");
            break;
          case InitResult::kThirdTeam:
            close_connection(c, "third team '" + commands.init_team + "' refused");
            // Continues the loop over the answers, not the switch, so the commands of a refused
            // player never reach the match.
            continue;
          case InitResult::kTeamFull:
            close_connection(c, "team '" + commands.init_team + "' is full; refused");
            continue;
          case InitResult::kTooManyOfType:
          case InitResult::kTooManyOfTwoTypes:
            // As on a stock server: the robot keeps its body and its messages, unregistered.
            log_line(
                label(c) + ": init as " + commands.init_team + " number " +
                std::to_string(commands.init_unum) + " refused: " +
                type_limit_text(match_.players()[c.body].robot.type(), commands.init_team, result));
            break;
        }
      }
    }
    // Reached also after a second init or one past the type limits, since the body stays in play.
    match_.apply(c.body, commands);
  }
  c.answers.clear();
}

void Server::poll_once(int timeout_ms) {
  epoll_event events[kMaxConnections + 1];
  // On failure, such as an interrupting signal, this is -1 and the loop below does nothing.
  const int n = ::epoll_wait(epoll_, events, kMaxConnections + 1, timeout_ms);
  for (int i = 0; i < n; ++i) {
    auto* c = static_cast<Connection*>(events[i].data.ptr);
    if (c == nullptr) {
      accept_connections();
      continue;
    }
    if (c->fd < 0) continue;  // closed earlier in this round
    if (events[i].events & EPOLLOUT) flush(*c);
    // Hang-ups and errors go through receive() too: its recv call tells which it is, after any
    // data that arrived before.
    if (c->fd >= 0 && events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) receive(*c);
  }
}

void Server::accept_connections() {
  while (true) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Usually EAGAIN, the queue being empty; any other failure also ends this round.
    if (fd < 0) return;
    // Closed connections still in the list do not take up a place.
    const long open = std::count_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return c->fd >= 0; });
    if (open >= kMaxConnections) {
      log_line("too many connections; one refused");
      ::close(fd);
      continue;
    }
    // Sends small messages at once instead of holding them back to be merged with later ones.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->id = next_id_++;
    epoll_event watch{};
    watch.events = EPOLLIN;
    // The pointer stays valid when the list grows, since the list holds the connections by
    // unique_ptr.
    watch.data.ptr = c.get();
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &watch) != 0) {
      log_line(std::string("epoll: ") + std::strerror(errno) + "; one connection refused");
      ::close(fd);
      continue;
    }
    connections_.push_back(std::move(c));
  }
}

void Server::receive(Connection& c) {
  // Everything that has arrived, then its frames: frames that arrive together (a scene request
  // and an init sent in one burst) all come before the first perceptor message. An early read
  // that met the end has read all there was.
  int error = c.early_error;
  const ReadEnd end = c.read_again ? c.early_end : read_in(c, error);
  c.read_again = false;
  // Before the end is acted on, so that whole frames sent just ahead of a disconnect are still
  // taken.
  take_frames(c);
  if (end == ReadEnd::kClosed) {
    close_connection(c, "disconnected");
  } else if (end == ReadEnd::kError) {
    close_connection(c, std::string("connection lost: ") + std::strerror(error));
  }
  // The first perceptor message, sent once the scene request has given the connection its body. An
  // init is accepted only after it; later messages come from the cycles.
  if (c.fd >= 0 && c.body >= 0 && c.sent == 0 && !clock_running_) send_message(c);
}

Server::ReadEnd Server::read_in(Connection& c, int& error) {
  char buffer[65536];
  while (true) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c.in.append(buffer, static_cast<size_t>(n));
      // A short read has emptied the socket: what comes later, poll reports, so the call
      // that would only say EAGAIN (one per answer, every cycle) is saved.
      if (static_cast<size_t>(n) == sizeof buffer) continue;
      return ReadEnd::kEmptied;
    }
    if (n == 0) return ReadEnd::kClosed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return ReadEnd::kEmptied;
    error = errno;
    return ReadEnd::kError;
  }
}

void Server::take_frames(Connection& c, bool may_close) {
  while (c.fd >= 0 && c.in.size() - c.in_start >= 4) {
    const uint32_t length = read_length(c.in.data() + c.in_start);
    if (length > kMaxPlayerPayload) {
      // Leaves the frame in the buffer for receive(), which takes it again on the main thread's
      // own turn and closes the connection there.
      if (!may_close) {
        c.read_again = true;
        return;
      }
      if (c.body >= 0) ++match_.players()[c.body].malformed;
      close_connection(c, "frame of " + std::to_string(length) + " bytes refused (at most " +
                              std::to_string(kMaxPlayerPayload) + ")");
      return;
    }
    // An incomplete frame stays buffered until the rest arrives. The sum cannot overflow, as the
    // length was checked above.
    if (c.in.size() - c.in_start < 4 + length) break;
    on_frame(c, std::string_view(c.in).substr(c.in_start + 4, length));
    c.in_start += 4 + length;
  }
  // Moves the remainder to the front only when at least half is used up, which bounds the copying:
  // 300 of 500 bytes consumed are erased, 100 of 500 stay.
  if (c.in_start > 0 && c.in_start * 2 >= c.in.size()) {
    c.in.erase(0, c.in_start);
    c.in_start = 0;
  }
}

void Server::on_frame(Connection& c, std::string_view text) {
  // A frame counts as the answer to the oldest unanswered message, so a late one closes the gap of
  // an earlier cycle. Frames beyond the number sent answer nothing.
  if (c.answered < c.sent) {
    ++c.answered;
    const double latency = std::chrono::duration<double>(Clock::now() - c.sent_at.front()).count();
    c.sent_at.pop_front();
    c.slowest_answer = std::max(c.slowest_answer, latency);
  }
  // Read through the const view, since the pool's threads may be reading the match at this moment.
  const bool toes = c.body >= 0 && std::as_const(match_).players()[c.body].robot.has_toes();
  Answer answer{reader_.read(text, toes), c.sent};
  // Early reads skip connections without a body, so adding one to the match cannot happen while
  // the pool is sending.
  if (answer.commands.scene && c.body < 0) {
    if (!answer.commands.scene_error.empty()) {
      close_connection(c, answer.commands.scene_error + "; refused");
      return;
    }
    c.body = match_.add_body(answer.commands.scene_type);
    if (c.body < 0) {
      close_connection(c, "no room for another robot; refused");
      return;
    }
  }
  c.answers.push_back(std::move(answer));
  // Before the first cycle nothing waits for a cycle: registration goes on at once.
  if (!clock_running_) apply(c);
}

void Server::flush(Connection& c) {
  after_write(c, write_out(c));
}

// Runs on the pool's threads too, so it touches only its own connection and reports an error
// instead of closing. 0 means all was sent or the socket is full; after_write() tells the two
// apart.
int Server::write_out(Connection& c) {
  while (c.fd >= 0 && c.out.size() > c.out_start) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal that
    // would end the process.
    const ssize_t n = ::send(c.fd, c.out.data() + c.out_start, c.out.size() - c.out_start,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c.out_start += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    return n < 0 ? errno : EPIPE;
  }
  return 0;
}

void Server::after_write(Connection& c, int error) {
  if (c.fd < 0) return;
  if (error != 0) {
    close_connection(c, std::string("connection lost: ") + std::strerror(error));
    return;
  }
  if (c.out_start == c.out.size()) {
    c.out.clear();
    c.out_start = 0;
  } else if (c.out.size() - c.out_start > kMaxPendingOutput) {
    close_connection(c, "does not read its messages");
    return;
  }
  // EPOLLOUT is watched only while output is left: an idle socket is nearly always writable and
  // would wake every wait at once.
  const bool pending = c.out.size() > c.out_start;
  if (pending != c.watching_out) {
    epoll_event watch{};
    watch.events = pending ? EPOLLIN | EPOLLOUT : EPOLLIN;
    watch.data.ptr = &c;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &watch);
    c.watching_out = pending;
  }
}

void Server::close_connection(Connection& c, const std::string& reason) {
  if (c.fd < 0) return;
  // Logged before the body is removed, because label() reads the team and number from the player.
  log_line(label(c) + ": " + reason);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
  ::close(c.fd);
  c.fd = -1;
  if (c.body >= 0) {
    // Only now can the value still be handed over: count_late_answers() skips closed connections.
    count_slowest_answer(c);
    match_.remove_body(c.body);
  }
}

void Server::close_body(int body, const std::string& reason) {
  for (auto& c : connections_) {
    if (c->fd >= 0 && c->body == body) close_connection(*c, reason);
  }
}

// Call this only between rounds: it frees the connections that epoll events, `cycle_` and callers'
// references point to.
void Server::remove_closed() {
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [](const auto& c) { return c->fd < 0; }),
                     connections_.end());
}

std::string Server::label(const Connection& c) const {
  if (c.body >= 0) {
    const Player& p = match_.players()[c.body];
    if (p.team != Team::kNone) return std::string(team_text(p.team)) + " " + std::to_string(p.unum);
  }
  return "connection " + std::to_string(c.id);
}

}  // namespace practice
