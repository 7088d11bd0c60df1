/*
 * Runs a simulated match in fixed cycles: apply() hands a player's commands to its robot, step()
 * advances bodies, ball, clock and referee, and write_perceptors() turns the resulting state into
 * one robot's message. A body is known by its index in players_, which stays its own because a
 * removed body keeps its slot. Until init() gives a body a team and number, it is left out of
 * falls, the touch rule, vision and hearing by others. The list of visible robots is cached
 * between messages; methods that change robots clear seen_fresh_ so that it is built again.
 */
#include "practice/match.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

#include "practice/field.h"
#include "practice/format.h"

namespace practice {

namespace {

// A real server adds up to this much to a beam.
constexpr double kBeamNoiseDistance = 0.05;
constexpr double kBeamNoiseDeg = 10;
// Where bodies wait: a new one beside the field, a registered one at the side line of its half.
constexpr double kNewBodyOutside = 0.5;
constexpr double kWaitingInside = 0.5;
constexpr double kWaitingSpacing = 0.8;

char* write_vector(char* p, const Vec3& v) {
  p = write_number(p, v.x);
  *p++ = ' ';
  p = write_number(p, v.y);
  *p++ = ' ';
  return write_number(p, v.z);
}

void append_vector(std::string& out, const Vec3& v) {
  // Room for three numbers of the greatest length, the two spaces between them and the terminator
  // that snprintf may write.
  char text[3 * kMaxNumberText + 8];
  out.append(text, static_cast<size_t>(write_vector(text, v) - text));
}

// "(HJ (n NAME) (ax DEGREES))", written in one piece.
void append_joint(std::string& out, const Robot& robot, int joint) {
  char text[kMaxNumberText + 64];
  char* p = write_text(text, "(HJ (n ");
  p = write_text(p, kJoints[joint].perceptor);
  p = write_text(p, ") (ax ");
  p = write_number(p, robot.angle(joint) * kDegPerRad);
  p = write_text(p, "))");
  out.append(text, static_cast<size_t>(p - text));
}

void append_contact(std::string& out, const FootContact& contact, const char* name) {
  // A foot in the air adds nothing to the message, rather than a contact with zero force.
  if (!contact.touching) return;
  char text[6 * kMaxNumberText + 64];
  char* p = write_text(text, "(FRP (n ");
  p = write_text(p, name);
  p = write_text(p, ") (c ");
  p = write_vector(p, contact.centre_of_pressure);
  p = write_text(p, ") (f ");
  p = write_vector(p, contact.force);
  p = write_text(p, "))");
  out.append(text, static_cast<size_t>(p - text));
}

// The foot's FRP, and type 4's toe's right after it.
void append_foot(std::string& out, const Robot& robot, Side side) {
  append_contact(out, robot.foot_contact(side), side == kLeft ? "lf" : "rf");
  if (robot.has_toes()) append_contact(out, robot.toe_contact(side), side == kLeft ? "lf1" : "rf1");
}

}  // namespace

Match::Match(const MatchSettings& settings)
    : settings_(settings),
      field_(settings.field),
      referee_(settings.kickoff_at, field_, settings.first_kickoff),
      falls_(settings.falls, settings.seed),
      touch_rule_(settings.touch_rule, settings.seed, field_.half_width) {
  ball_.physics = settings.measured_ball ? kMeasuredBall : kPlainBall;
  players_.reserve(kMaxBodies);
}

// The limit counts bodies that are present, while the index returned is that of a new slot at the
// end. After removals players_ can thus hold more than kMaxBodies entries and reallocate, so a
// reference to a Player must not be kept across this call.
int Match::add_body(int type) {
  const long present =
      std::count_if(players_.begin(), players_.end(), [](const Player& p) { return p.present; });
  if (present >= kMaxBodies) return -1;
  seen_fresh_ = false;
  players_.emplace_back();
  const int body = static_cast<int>(players_.size()) - 1;
  players_[body].robot = Robot(type);
  seed_noise(body);
  place(body, 0, -field_.half_width - kNewBodyOutside, 0);
  return body;
}

// The first team name to register takes the left side, the second the right. The checks come
// before the writes to the player and the team names, so a refused body stays unregistered and can
// try again.
InitResult Match::init(int body, int unum, std::string_view team_name) {
  seen_fresh_ = false;
  Player& player = players_[body];
  if (player.team != Team::kNone) return InitResult::kAlreadyRegistered;
  Team team;
  if (team_name == left_name_ || left_name_.empty()) {
    team = Team::kLeft;
  } else if (team_name == right_name_ || right_name_.empty()) {
    team = Team::kRight;
  } else {
    return InitResult::kThirdTeam;
  }
  int members = 0;
  int of_type[kRobotTypeCount] = {};
  for (const Player& p : players_) {
    if (!p.present || p.team != team) continue;
    ++members;
    ++of_type[p.robot.type()];
  }
  if (members >= kTeamSize) return InitResult::kTeamFull;
  if (settings_.type_limits) {
    // As a stock server counts: its own type, then its type with each other one.
    const int type = player.robot.type();
    // The player itself is not yet among the members counted, hence the + 1. With two robots of
    // its type and three of another already in the team, the pair check below compares 2 + 1 + 3 =
    // 6 with the limit.
    if (of_type[type] + 1 > kMaxRobotsOfOneType) return InitResult::kTooManyOfType;
    for (int other = 0; other < kRobotTypeCount; ++other) {
      if (other != type && of_type[type] + 1 + of_type[other] > kMaxRobotsOfTwoTypes) {
        return InitResult::kTooManyOfTwoTypes;
      }
    }
  }
  // A number that is not positive or is taken is replaced by the lowest free one: with 1, 2 and 4
  // in the team, a request for 2 gets 3. Numbers of removed bodies are free again, since find()
  // passes over them.
  if (unum <= 0 || find(team, unum) >= 0) {
    unum = 1;
    while (find(team, unum) >= 0) ++unum;
  }
  (team == Team::kLeft ? left_name_ : right_name_) = std::string(team_name);
  player.team = team;
  player.unum = unum;
  player.team_name = std::string(team_name);
  player.announce_identity = true;
  // Must follow the assignment of team and number, which now choose the noise stream in place of
  // the body index.
  seed_noise(body);
  const double side = team == Team::kLeft ? -1 : 1;
  // Number 1 waits 0.8 m from the halfway line and number 3 at 2.4 m, on the team's own side and
  // facing the other half. The modulo brings numbers above kTeamSize back to the same places.
  const double x = side * kWaitingSpacing * (1 + (unum - 1) % kTeamSize);
  place(body, x, -field_.half_width + kWaitingInside, team == Team::kLeft ? 0 : kPi);
  return InitResult::kAccepted;
}

void Match::remove_body(int body) {
  seen_fresh_ = false;
  // The team's name is kept, so its side stays taken even when its last robot has gone.
  players_[body].present = false;
}

int Match::find(Team team, int unum) const {
  for (size_t i = 0; i < players_.size(); ++i) {
    const Player& p = players_[i];
    if (p.present && p.team == team && p.unum == unum) return static_cast<int>(i);
  }
  return -1;
}

// Present bodies sorted by left team, right team, then unregistered, and within these by number.
// If body 0 is right 1, body 1 is left 2 and body 2 is left 1, the order is 2, 1, 0. The body
// index settles ties between unregistered bodies.
std::vector<int> Match::play_order() const {
  std::vector<int> order;
  for (size_t i = 0; i < players_.size(); ++i) {
    if (players_[i].present) order.push_back(static_cast<int>(i));
  }
  auto key = [&](int body) {
    const Player& p = players_[body];
    return std::make_tuple(p.team == Team::kNone ? 2 : p.team == Team::kLeft ? 0 : 1, p.unum, body);
  };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  return order;
}

std::string_view Match::team_name(Team team) const {
  // Not one conditional expression: mixing the names with "" would make it a temporary copy.
  if (team == Team::kLeft) return left_name_;
  if (team == Team::kRight) return right_name_;
  return {};
}

void Match::place(int body, double x, double y, double heading) {
  seen_fresh_ = false;
  players_[body].robot.place(x, y, heading);
}

// Joint speeds are handed to the robot for the coming step(), but a beam moves it at once. Speech
// waits in `said` until step(); a second message before then replaces the first.
void Match::apply(int body, const Commands& commands) {
  seen_fresh_ = false;
  Player& player = players_[body];
  if (!player.present) return;
  for (int j = 0; j < kJointCount; ++j) {
    if (commands.has_speed[j]) player.robot.command_speed(j, commands.speed[j]);
  }
  if (commands.beam) beam(player, commands);
  if (!commands.say.empty()) player.said = commands.say;
}

void Match::beam(Player& player, const Commands& commands) {
  const Robot& robot = player.robot;
  const bool accepted = player.team != Team::kNone && referee_.beams_allowed();
  ++player.beams_sent;
  // Keeps just the first beam since the current play mode began, refused ones included, with the
  // robot's pose before it is moved. The small tolerance keeps rounding in the times from making a
  // beam at the very start of the mode look older than it.
  if (player.beams.empty() || player.beams.back().time < referee_.mode_since() - 1e-9) {
    player.beams.push_back({time_, referee_.mode(), commands.beam_x, commands.beam_y,
                            commands.beam_rot, accepted, robot.x(), robot.y(), robot.heading()});
  }
  if (!accepted) return;
  // Within the own half, in the team's own frame; the angle is read in degrees.
  VisionNoise& noise = player.noise;
  // The noise is added after the clamp, so a robot that asks for x = 3 is set to 0 and may still
  // end slightly past the halfway line. Separate statements for x, y and heading fix the order of
  // the draws, on which a reproducible match depends.
  double x =
      std::clamp(commands.beam_x, -field_.half_length, 0.0) + noise.uniform(kBeamNoiseDistance);
  double y = std::clamp(commands.beam_y, -field_.half_width, field_.half_width) +
             noise.uniform(kBeamNoiseDistance);
  double heading = (commands.beam_rot + noise.uniform(kBeamNoiseDeg)) * kRadPerDeg;
  // The right team's frame is the field turned by half a turn: noise aside, a beam to (-2, 1) at 0
  // degrees lands at (2, -1) facing 180 degrees.
  if (player.team == Team::kRight) {
    x = -x;
    y = -y;
    heading += kPi;
  }
  player.robot.place(x, y, normalize_angle(heading));
}

// Puts the noise streams, the fall model and the touch rule back to their seeded start, so that
// draws made while robots were still connecting do not alter the match that follows.
void Match::start_clock() {
  seen_fresh_ = false;
  for (size_t body = 0; body < players_.size(); ++body) seed_noise(static_cast<int>(body));
  falls_ = FallModel(settings_.falls, settings_.seed);
  touch_rule_ = TouchRule(settings_.touch_rule, settings_.seed, field_.half_width);
}

// Seeding by side and number gives left 3 the same stream whichever body index it got by
// connecting early or late.
void Match::seed_noise(int body) {
  Player& p = players_[body];
  if (!settings_.noise) return;  // off, the stream is never drawn from
  // Registered: its side (1 left, 2 right) and number; not (yet): 3 and its body index.
  const unsigned side = p.team == Team::kLeft ? 1 : p.team == Team::kRight ? 2 : 3;
  const unsigned number = p.team == Team::kNone ? unsigned(body) : unsigned(p.unum);
  p.noise = VisionNoise(true, settings_.seed, side, number);
}

void Match::step() {
  seen_fresh_ = false;
  for (Player& player : players_) {
    // Speech moves on by one stage per step, so a message is heard during the one cycle after it
    // was sent. The clear() is needed because a moved-from string has no specified content.
    player.heard = std::move(player.said);
    player.said.clear();
  }
  for (Player& player : players_) {
    if (player.present) player.robot.step(kCycle);
  }
  if (settings_.falls) apply_falls();
  if (settings_.touch_rule) apply_touch_rule();
  // The ball rolls before the feet meet it, so the feet act at their new poses on its new
  // position, and the speed they give it is first rolled out in the next step. The clock advances
  // before the referee looks at the result.
  ball_.roll(kCycle);
  const Team touched_by = push_ball_with_feet();
  time_ += kCycle;
  ++cycle_;
  referee_.update(time_, kCycle, ball_, touched_by);
  measure_walks();
  if (settings_.record) record_sample();
}

void Match::measure_walks() {
  // Rounds to a whole cycle, as a sum of many kCycle steps is not exact. Comparing with the last
  // value measures a game cycle once and skips steps in which the game clock stands still.
  const long game_cycle = std::lround(referee_.game_time() / kCycle);
  if (game_cycle == game_cycle_) return;  // the clock stands before the kick-off
  game_cycle_ = game_cycle;
  for (Player& p : players_) {
    if (p.present && p.team != Team::kNone) p.walk.cycle(game_cycle, p.robot);
  }
}

void Match::apply_falls() {
  // Only the registered robots on the field, and only from the kick-off on.
  if (referee_.mode() == PlayMode::kBeforeKickOff) return;
  std::vector<FallCandidate> robots;
  for (const int body : play_order()) {
    Player& p = players_[body];
    if (p.team != Team::kNone) robots.push_back({&p.robot, int(p.team), body});
  }
  falls_.step(robots, {ball_.x, ball_.y, 0}, time_, kCycle);
}

void Match::apply_touch_rule() {
  // As there: in play only; the referee's placings at a kick-off are another matter.
  if (referee_.mode() != PlayMode::kPlayOn) return;
  std::vector<TouchCandidate> robots;
  for (const int body : play_order()) {
    Player& p = players_[body];
    if (p.team != Team::kNone) {
      robots.push_back({&p.robot, int(p.team), p.unum, p.team == Team::kLeft});
    }
  }
  touch_rule_.step(robots, {ball_.x, ball_.y, 0}, kCycle);
}

// Lets the feet push the ball one after another, a later foot meeting it where the earlier ones
// left it; play order therefore makes the outcome independent of connection order. Returns the
// team credited with the touch, or kNone.
Team Match::push_ball_with_feet() {
  Team touched_by = Team::kNone;
  const bool in_play = referee_.ball_in_play();
  for (const int body : play_order()) {
    Player& player = players_[body];
    const Robot& robot = player.robot;
    bool touching = false;
    if (in_play && !robot.fallen() && !robot.jumped()) {
      for (Side side : {kLeft, kRight}) {
        // push_ball() moves the ball as well as reporting contact, so both feet must be tried; |=
        // evaluates its right side even when the first foot has touched, which || would not.
        touching |= push_ball(ball_, robot.sole(side), robot.foot_velocity(side));
      }
    }
    // Counts the start of a contact: a foot against the ball for five cycles on end is one touch.
    // When the ball is out of play `touching` stays false, so the next contact counts anew.
    if (touching && !player.touching_ball) ++player.touches;
    // The first toucher in play order gets the credit, so when both teams touch in one cycle it
    // goes to the left.
    if (touching && touched_by == Team::kNone) touched_by = player.team;
    player.touching_ball = touching;
  }
  return touched_by;
}

void Match::record_sample() {
  CycleSample sample{time_, referee_.mode(), float(ball_.x), float(ball_.y), {}};
  sample.robots.reserve(players_.size());
  // Absent bodies get an entry too, so that a position in sample.robots is the body index.
  for (const Player& p : players_) {
    sample.robots.push_back({p.present, float(p.robot.x()), float(p.robot.y()),
                             float(p.robot.heading()), p.robot.fallen()});
  }
  samples_.push_back(std::move(sample));
}

// Fills two parallel lists: seen_body_[k] is the body index of the robot in seen_[k], which
// write_perceptors() uses to find the viewer's own entry.
void Match::collect_seen_robots() {
  seen_.clear();
  seen_body_.clear();
  // In play order, not by body: the list must not depend on the order in which the robots
  // connected.
  for (const int i : play_order()) {
    const Player& p = players_[i];
    if (p.team == Team::kNone) continue;
    const Robot& r = p.robot;
    seen_.push_back({p.team_name, p.unum, r.camera().t, r.lower_arm(kRight), r.lower_arm(kLeft),
                     r.foot_body(kRight), r.foot_body(kLeft)});
    seen_body_.push_back(i);
  }
  seen_fresh_ = true;
}

// Builds the list once for a vision cycle, and a repeated call does nothing until a change clears
// seen_fresh_. A new method that moves, adds or removes robots has to clear it too, or messages
// would show the old poses.
void Match::prepare_perceptors() {
  if (cycle_ % kVisionInterval == 0 && !seen_fresh_) {
    collect_seen_robots();
  }
}

// Every robot on the field hears what each one said in the last cycle, as (hear TEAM TIME
// DIRECTION MESSAGE) with the speaker's team; the direction is from the listener's torso,
// degrees to its left, or "self".
void Match::append_hear(int body, std::string& out) const {
  const Robot& listener = players_[body].robot;
  for (std::size_t i = 0; i < players_.size(); ++i) {
    const Player& speaker = players_[i];
    if (speaker.heard.empty() || !speaker.present || speaker.team == Team::kNone) continue;
    out += "(hear " + speaker.team_name + " ";
    append_number(out, time_);
    if (int(i) == body) {
      out += " self ";
    } else {
      const double bearing =
          std::atan2(speaker.robot.y() - listener.y(), speaker.robot.x() - listener.x()) -
          listener.heading();
      out += ' ';
      // remainder() brings the difference into -180 to 180 degrees: a speaker at 170 seen from a
      // heading of -170 differs by 340, which becomes -20, to the listener's right.
      append_number(out, std::remainder(bearing, 2 * kPi) * kDegPerRad);
      out += ' ';
    }
    out += speaker.heard + ")";
  }
}

// Replaces `out` with the robot's message for the current cycle. It is not a pure read: it uses up
// the identity announcement and hands the player's noise stream to the vision part, so a second
// call in the same cycle may give another text.
void Match::write_perceptors(int body, std::string& out) {
  Player& player = players_[body];
  const Robot& robot = player.robot;
  out.clear();
  out += "(time (now ";
  append_number(out, time_);
  out += "))(GS ";
  // Set by init(), so the number actually given, which may differ from the one asked for, is told
  // once, in the first message after registering.
  if (player.announce_identity) {
    out += "(unum " + std::to_string(player.unum) + ") (team " + team_text(player.team) + ") ";
    player.announce_identity = false;
  }
  out += "(sl " + std::to_string(referee_.score(Team::kLeft)) + ") (sr " +
         std::to_string(referee_.score(Team::kRight)) + ") (t ";
  append_number(out, referee_.game_time());
  out += ") (pm ";
  out += play_mode_text(referee_.mode());
  out += "))";
  append_hear(body, out);
  out += "(GYR (n torso) (rt ";
  append_vector(out, robot.gyro_deg_per_s());
  out += "))(ACC (n torso) (a ";
  append_vector(out, robot.acceleration());
  out += "))";
  append_joint(out, robot, kHeadYaw);
  append_joint(out, robot, kHeadPitch);
  if (cycle_ % kVisionInterval == 0) {
    prepare_perceptors();
    // An unregistered robot is not in the list and passes -1: it sees the others but has no entry
    // of its own.
    const auto viewer = std::find(seen_body_.begin(), seen_body_.end(), body);
    append_see(out, field_, robot.camera(), ball_.centre(), seen_, player.noise,
               viewer == seen_body_.end() ? -1 : int(viewer - seen_body_.begin()));
  }
  // Relies on the order of the Joint enum: the range covers both arms, then the right leg up to
  // the ankle pitch. The foot contact goes between ankle pitch and ankle roll, so the roll is
  // written apart.
  for (int j = kRShoulderPitch; j <= kRAnklePitch; ++j) append_joint(out, robot, j);
  append_foot(out, robot, kRight);
  append_joint(out, robot, kRAnkleRoll);
  if (robot.has_toes()) append_joint(out, robot, kRToe);
  for (int j = kLHipYawPitch; j <= kLAnklePitch; ++j) append_joint(out, robot, j);
  append_foot(out, robot, kLeft);
  append_joint(out, robot, kLAnkleRoll);
  if (robot.has_toes()) append_joint(out, robot, kLToe);
}

}  // namespace practice
