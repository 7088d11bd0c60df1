// The simulated match: the bodies with their registration, the ball, the referee, and the
// perceptor messages of each cycle. No networking here: the server feeds it commands and
// sends what it writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "practice/ball.h"
#include "practice/commands.h"
#include "practice/falls.h"
#include "practice/referee.h"
#include "practice/robot.h"
#include "practice/touch_rule.h"
#include "practice/vision.h"
#include "practice/walk_meter.h"

namespace practice {

struct MatchSettings {
  double kickoff_at = 3;
  bool noise = false;
  unsigned seed = 1;
  bool record = false;  // keep a sample of every cycle for the trace and the picture
  FieldSize field;
  Team first_kickoff = Team::kLeft;  // the side that kicks off the half
  bool type_limits = false;          // a stock server's robot-type limits per team
  bool falls = false;                // robots push each other and fall by situation (falls.h)
  bool measured_ball = false;        // the ball as measured on the real server (ball.h)
  bool touch_rule = false;           // crowds lose a robot to the side line (touch_rule.h)
};

// A stock server's robot-type limits, per team.
constexpr int kMaxRobotsOfOneType = 7;
constexpr int kMaxRobotsOfTwoTypes = 9;  // the two most used types together

// The first beam a player sends in each play mode it beams in (players repeat their beam in
// every cycle of a placement phase).
struct BeamRecord {
  double time;
  PlayMode mode;
  double x, y, rot;  // as sent
  bool accepted;
  double true_x, true_y, true_heading;  // where the body stood when the beam arrived
};

struct Player {
  Robot robot;
  bool present = true;  // false once its connection has gone
  Team team = Team::kNone;
  int unum = 0;
  std::string team_name;
  bool announce_identity = false;  // the next GS carries unum and team
  // Its vision and beam noise: a stream of its own, from the seed, its side and its number
  // (an unregistered robot's from its body index), started afresh with the clock.
  VisionNoise noise{false, 1};
  // Counted by the server.
  int late_answers = 0;
  int malformed = 0;
  double slowest_answer = 0;  // wall seconds from message to answer
  // Counted by the match.
  int touches = 0;
  bool touching_ball = false;
  int beams_sent = 0;
  std::vector<BeamRecord> beams;
  WalkMeter walk;  // registered robots, from the kick-off on
  // Its say message of this cycle's answer, and the one every robot hears in the next message.
  std::string said, heard;
};

enum class InitResult {
  kAccepted,
  kAlreadyRegistered,
  kThirdTeam,
  kTeamFull,
  kTooManyOfType,      // with the type limits: the team has kMaxRobotsOfOneType of its type …
  kTooManyOfTwoTypes,  // … or its type and another would exceed kMaxRobotsOfTwoTypes together
};

struct RobotSample {
  bool present;
  float x, y, heading;
  bool fallen;
};

struct CycleSample {
  double time;
  PlayMode mode;
  float ball_x, ball_y;
  std::vector<RobotSample> robots;  // by body index
};

class Match {
 public:
  static constexpr double kCycle = 0.02;
  static constexpr int kMaxBodies = 22;
  static constexpr int kTeamSize = 11;

  explicit Match(const MatchSettings& settings);

  // A new body of robot type `type`, standing off the field until it registers; -1 when the
  // field is full.
  int add_body(int type = 0);
  // Registers a body: the first team name plays left, the second right; a number of 0 or one
  // already taken in the team becomes the lowest free one. With the type limits, a robot past
  // them stays unregistered (and its team name claims no side).
  InitResult init(int body, int unum, std::string_view team_name);
  void remove_body(int body);
  // Joint speeds and beams of one answer.
  void apply(int body, const Commands& commands);
  // Called once, when the clock starts: the noise starts afresh from the seed, so that the
  // messages written before (one per player as it connects, in whatever order the connections
  // came) do not change the match.
  void start_clock();
  // One cycle of simulated time.
  void step();
  // The perceptor message of the current cycle for a body (a See every third cycle). Messages of
  // different bodies may be written at once from several threads once prepare_perceptors() has
  // been called for the cycle (and nothing has changed the match since).
  void write_perceptors(int body, std::string& out);
  // What every message of the cycle shares: the robots on the field with the parts a camera can
  // see, worked out once per cycle instead of once per viewer.
  void prepare_perceptors();

  // Places a body standing at (x, y) with `heading` (rad) in the field frame.
  void place(int body, double x, double y, double heading);

  double time() const { return time_; }
  long cycle() const { return cycle_; }
  Ball& ball() { return ball_; }
  const Ball& ball() const { return ball_; }
  const Referee& referee() const { return referee_; }
  const Field& field() const { return field_; }
  std::vector<Player>& players() {
    seen_fresh_ = false;
    return players_;
  }
  const std::vector<Player>& players() const { return players_; }
  // The present body of a team with a number, or -1.
  int find(Team team, int unum) const;
  // The present bodies, left team, right team, then unregistered ones, each by number: the order
  // in which messages are written and answers applied, so that a run does not depend on the
  // order in which the players happened to connect.
  std::vector<int> play_order() const;
  std::string_view team_name(Team team) const;
  const std::vector<CycleSample>& samples() const { return samples_; }

 private:
  void beam(Player& player, const Commands& commands);
  Team push_ball_with_feet();
  void record_sample();
  void collect_seen_robots();
  void append_hear(int body, std::string& out) const;
  void seed_noise(int body);
  void apply_falls();
  void apply_touch_rule();
  void measure_walks();

  MatchSettings settings_;
  Field field_;
  std::vector<Player> players_;
  Ball ball_;
  Referee referee_;
  FallModel falls_;
  TouchRule touch_rule_;
  double time_ = 0;
  long cycle_ = 0;
  long game_cycle_ = 0;  // cycles of game time
  std::string left_name_, right_name_;
  std::vector<SeenRobot> seen_;  // in play order, registered robots only
  std::vector<int> seen_body_;   // the body of each
  bool seen_fresh_ = false;      // seen_ holds this cycle's robots: nothing moved or changed since
  std::vector<CycleSample> samples_;
};

}  // namespace practice
