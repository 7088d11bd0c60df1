// A scripted game for scenario tests: one real NaoBehavior, driven through Think cycle by cycle
// with server messages built from a small simulated world, so that a scenario reads as a story:
//
//   ScriptedGame game(3);
//   game.beforeKickOff(60).kickOff(Left).playOn().seeBall(2.0, 0).expectWalk(1.9, 0, 0);
//
// The world: the robot's pose on the field, the ball, the accelerometer's posture, and joints that
// move at the speeds the player commands (as the server does: a speed holds until the next one).
// The camera sees landmarks and the ball within 60 degrees of its direction. A beam moves the
// robot while the referee allows beams, and a walk request, once complete, moves it by what was
// asked for. Every answer is checked to be well formed.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "agent/nao_behavior.h"
#include "behaviour/hfsm.h"
#include "motion/head_scan.h"
#include "motion/keyframe_playback.h"
#include "motion/walk_request.h"

namespace scenario {

constexpr double kPi = 3.141592653589793;
constexpr double kCycleSeconds = 0.02;
constexpr double kCameraHeight = 0.54;
constexpr double kHalfFieldOfView = 60 * kPi / 180;
constexpr double kBallMargin = 0.2;  // the player measures the ball's distance less this

enum Side { Left, Right };

inline double WrapAngle(double a) {
  while (a < -kPi) a += 2 * kPi;
  while (a > kPi) a -= 2 * kPi;
  return a;
}

// Empty when `answer` is a well-formed effector message: commands "(name value...)" one after
// the other, a single space allowed between two, known effector names with the right number of
// values, and every value a finite number; a say message one word of at most 20 characters.
// Otherwise what is wrong with it.
inline std::string AnswerProblem(const std::string& answer) {
  static const std::map<std::string, int> kArity = [] {
    std::map<std::string, int> arity{{"he1", 1}, {"he2", 1}, {"beam", 3}};
    for (int j = 1; j <= 6; ++j) {
      arity["lle" + std::to_string(j)] = 1;
      arity["rle" + std::to_string(j)] = 1;
    }
    for (int j = 1; j <= 4; ++j) {
      arity["lae" + std::to_string(j)] = 1;
      arity["rae" + std::to_string(j)] = 1;
    }
    return arity;
  }();
  size_t i = 0;
  while (i < answer.size()) {
    if (answer[i] == ' ' && i > 0 && answer[i - 1] == ')') ++i;
    if (i >= answer.size() || answer[i] != '(') return "expected '(' at " + std::to_string(i);
    const size_t close = answer.find(')', i);
    if (close == std::string::npos) return "unbalanced '(' at " + std::to_string(i);
    const std::string body = answer.substr(i + 1, close - i - 1);
    if (body.find('(') != std::string::npos) return "nested '(' at " + std::to_string(i);
    const size_t space = body.find(' ');
    const std::string name = body.substr(0, space);
    if (name == "say") {
      const std::string said = space == std::string::npos ? "" : body.substr(space + 1);
      if (said.empty() || said.size() > 20 || said.find(' ') != std::string::npos) {
        return "bad say message '" + said + "'";
      }
      i = close + 1;
      continue;
    }
    const auto known = kArity.find(name);
    if (known == kArity.end()) return "unknown effector '" + name + "'";
    int values = 0;
    size_t v = space;
    while (v != std::string::npos) {
      const size_t start = v + 1;
      const size_t end = body.find(' ', start);
      const std::string token = body.substr(start, end == std::string::npos ? end : end - start);
      char* rest = nullptr;
      const double value = std::strtod(token.c_str(), &rest);
      if (token.empty() || *rest != '\0' || !std::isfinite(value)) {
        return "bad value '" + token + "' of " + name;
      }
      ++values;
      v = end;
    }
    if (values != known->second) return "wrong number of values for " + name;
    i = close + 1;
  }
  return "";
}

class ScriptedGame {
 public:
  struct Pose {
    double x = 0, y = 0, heading = 0;
  };

  explicit ScriptedGame(int unum, Side side = Left, const Tunables& tunables = Tunables())
      : side_(side) {
    // A scenario must not inherit the motion another one left half done.
    ResetProcessWideState();
    agent_ = std::make_unique<NaoBehavior>(tunables);
    agent_->Init(unum, 0, side == Left ? 0 : 1);
    agent_->Think("");  // answered with the init message
  }

  NaoBehavior& agent() { return *agent_; }
  const std::string& answer() const { return answer_; }
  const Pose& pose() const { return pose_; }

  // ---- the tree ----------------------------------------------------------------------------
  hfsm& root() { return *agent_->hfsm_root; }
  play_on& play_on_machine() { return *root().play_on_machine; }
  playing& playing_machine() { return *play_on_machine().playing_machine; }
  striker& striker_machine() { return *playing_machine().striker_machine; }
  goto_ball& goto_ball_machine() { return *striker_machine().goto_ball_machine; }
  shoot& shoot_machine() { return *goto_ball_machine().shoot_machine; }
  search_for_ball& search_machine() { return *striker_machine().search_for_ball_machine; }
  goalkeeper& goalkeeper_machine() { return *playing_machine().goalkeeper_machine; }
  midfield& midfield_machine() { return *playing_machine().midfield_machine; }
  defender& defender_machine() { return *playing_machine().defender_machine; }
  goto_ball_and_defend& defend_machine() {
    return *defender_machine().goto_ball_and_defend_machine;
  }

  // ---- the referee: each runs `n` cycles in the new play mode ------------------------------
  ScriptedGame& beforeKickOff(int n = 1) { return referee("BeforeKickOff", n); }
  ScriptedGame& kickOff(Side side, int n = 1) {
    return referee(side == Left ? "KickOff_Left" : "KickOff_Right", n);
  }
  ScriptedGame& playOn(int n = 1) { return referee("PlayOn", n); }
  ScriptedGame& goal(Side scorer, int n = 1) {
    return referee(scorer == Left ? "Goal_Left" : "Goal_Right", n);
  }

  // Any play-mode text, known to the player or not.
  ScriptedGame& referee(const char* play_mode, int n = 1) {
    play_mode_ = play_mode;
    return cycles(n);
  }

  // From the start of the game to the cycle before the role machine first acts: settle, kick-off
  // for the own side, then play on until `playing` has chosen the role.
  ScriptedGame& intoPlay() {
    beforeKickOff(60).kickOff(side_);
    return until([this] { return playing_machine().GetState() != playing::INIT; }, 10,
                 "the role is chosen");
  }

  // ---- the world ---------------------------------------------------------------------------
  // The field of both the world and the player (the default one otherwise).
  ScriptedGame& onField(const FieldSize& field) {
    field_ = field;
    agent_->SetField(field);
    return *this;
  }
  ScriptedGame& standAt(double x, double y, double heading) {
    pose_ = Pose{x, y, heading};
    return *this;
  }
  ScriptedGame& ballAt(double x, double y) {
    ball_ = Pose{x, y, 0};
    return *this;
  }
  // Puts the ball where the player will measure `distance` (less the margin it subtracts) at
  // `bearing` radians from its body's heading.
  ScriptedGame& seeBall(double distance, double bearing) {
    const double ground = distance + kBallMargin;
    const double direction = pose_.heading + bearing;
    return ballAt(pose_.x + ground * std::cos(direction), pose_.y + ground * std::sin(direction));
  }
  ScriptedGame& removeBall() {
    ball_.reset();
    return *this;
  }
  ScriptedGame& lieOnBack() { return accelerometer(0, 9.81, -0.2); }
  ScriptedGame& lieOnFront() { return accelerometer(0, -9.5, 2.4); }
  ScriptedGame& lieOnSide() { return accelerometer(9.81, 0, 0); }
  ScriptedGame& standUpright() { return accelerometer(0, 0, 9.81); }

  // ---- running -----------------------------------------------------------------------------
  ScriptedGame& cycles(int n) {
    for (int i = 0; i < n; ++i) cycle();
    return *this;
  }

  // Runs cycles until `done()` holds after one, at most `within` of them.
  template <class Done>
  ScriptedGame& until(Done done, int within, const char* what) {
    for (int i = 0; i < within; ++i) {
      cycle();
      if (done()) return *this;
    }
    ADD_FAILURE() << "not within " << within << " cycles: " << what;
    return *this;
  }

  // Runs cycles until a walk request starts.
  ScriptedGame& awaitWalk(int within = 300) {
    return until([this] { return walk_started_; }, within, "a walk request starts");
  }

  // Runs cycles until a walk request starts, and checks what it asks for (to the millimetre and
  // milliradian: the player measures the scripted world through its camera).
  ScriptedGame& expectWalk(double forward, double sideways, double rotation, int within = 300) {
    awaitWalk(within);
    EXPECT_NEAR(agent_->walk_f, forward, 1e-3) << "forward, cycle " << cycles_;
    EXPECT_NEAR(agent_->walk_s, sideways, 1e-3) << "sideways, cycle " << cycles_;
    EXPECT_NEAR(agent_->rot_angle, rotation, 1e-3) << "rotation, cycle " << cycles_;
    return *this;
  }

  // A walk request started in the last cycle.
  bool walk_started() const { return walk_started_; }

  // Runs cycles until the walk request in progress is complete.
  ScriptedGame& finishWalk(int within = 3000) {
    return until([this] { return walk_ended_; }, within, "the walk request ends");
  }

  // One cycle: the message of the current world, the answer, and the world's reaction to it.
  ScriptedGame& cycle() {
    advance_joints();
    const bool was_walking = agent_->walk_is_active();
    answer_ = agent_->Think(message());
    ++cycles_;
    const std::string problem = AnswerProblem(answer_);
    if (!problem.empty())
      ADD_FAILURE() << "cycle " << cycles_ << ": " << problem << " in " << answer_;
    read_commands();
    walk_started_ = !was_walking && agent_->walk_is_active();
    walk_ended_ = was_walking && !agent_->walk_is_active();
    if (walk_ended_) move_as_requested();
    return *this;
  }

 private:
  ScriptedGame& accelerometer(double x, double y, double z) {
    acc_[0] = x;
    acc_[1] = y;
    acc_[2] = z;
    return *this;
  }

  bool beams_allowed() const {
    return play_mode_ == "BeforeKickOff" || play_mode_ == "Goal_Left" || play_mode_ == "Goal_Right";
  }

  std::string message() {
    char text[256];
    std::string m;
    const bool clock_runs = play_mode_ != "BeforeKickOff";
    if (clock_runs) game_time_ += kCycleSeconds;
    // As a real server does, the first game state after the init names number and side.
    const std::string identity = cycles_ == 0
                                     ? "(unum " + std::to_string(agent_->player_number) +
                                           ") (team " + (side_ == Left ? "left" : "right") + ") "
                                     : "";
    std::snprintf(text, sizeof text,
                  "(time (now %.2f))(GS %s(sl 0) (sr 0) (t %.2f) (pm %s))(GYR (n torso) (rt 0.00 "
                  "0.00 0.00))(ACC (n torso) (a %.2f %.2f %.2f))",
                  10.0 + cycles_ * kCycleSeconds, identity.c_str(), game_time_, play_mode_.c_str(),
                  acc_[0], acc_[1], acc_[2]);
    m += text;
    for (const auto& [name, id] : agent_->joint_id_map) {
      std::snprintf(text, sizeof text, "(HJ (n %s) (ax %.2f))", name.c_str(), joint_deg_[id]);
      m += text;
    }
    return m + see();
  }

  // What the camera sees from the current pose: the camera looks along the body heading turned
  // by the head's pan, from 0.54 m above the ground.
  std::string see() {
    const double L = field_.HalfLength(), W = field_.HalfWidth(), G = field_.GoalHalfWidth();
    const struct {
      const char* name;
      double x, y, height;
    } kLandmarks[] = {{"F1L", -L, W, 0},    {"F2L", -L, -W, 0},  {"F1R", L, W, 0},
                      {"F2R", L, -W, 0},    {"G1L", -L, G, 0.8}, {"G1R", L, G, 0.8},
                      {"G2L", -L, -G, 0.8}, {"G2R", L, -G, 0.8}};
    std::string s;
    for (const auto& l : kLandmarks) s += sighting(l.name, l.x, l.y, l.height);
    if (ball_) s += sighting("B", ball_->x, ball_->y, 0.042);
    return s.empty() ? s : "(See" + s + ")";
  }

  std::string sighting(const char* name, double x, double y, double height) {
    const double pan = joint_deg_[NaoBehavior::hj1] * kPi / 180;
    const double tilt = joint_deg_[NaoBehavior::hj2];
    const double ground = std::hypot(x - pose_.x, y - pose_.y);
    const double horizontal = WrapAngle(std::atan2(y - pose_.y, x - pose_.x) - pose_.heading - pan);
    if (std::fabs(horizontal) > kHalfFieldOfView) return "";
    const double distance = std::sqrt(ground * ground + kCameraHeight * kCameraHeight);
    const double vertical = std::atan2(height - kCameraHeight, ground) * 180 / kPi - tilt;
    char text[128];
    std::snprintf(text, sizeof text, " (%s (pol %.6f %.6f %.6f))", name, distance,
                  horizontal * 180 / kPi, vertical);
    return text;
  }

  void advance_joints() {
    for (int j = 0; j < NaoBehavior::JOINT_COUNT; ++j) {
      joint_deg_[j] += joint_speed_[j] * kCycleSeconds * 180 / kPi;
    }
  }

  // Joint speeds hold until the next command; a beam moves the robot while beams are allowed.
  void read_commands() {
    static const std::map<std::string, int> kEffectorJoint = [] {
      std::map<std::string, int> joints;
      const char* names[NaoBehavior::JOINT_COUNT] = {
          "he1",  "he2",  "lle1", "rle1", "lle2", "rle2", "lle3", "rle3", "lle4", "rle4", "lle5",
          "rle5", "lle6", "rle6", "lae1", "rae1", "lae2", "rae2", "lae3", "rae3", "lae4", "rae4"};
      for (int j = 0; j < NaoBehavior::JOINT_COUNT; ++j) joints[names[j]] = j;
      return joints;
    }();
    size_t i = 0;
    while ((i = answer_.find('(', i)) != std::string::npos) {
      const size_t close = answer_.find(')', i);
      if (close == std::string::npos) return;
      char name[16];
      double v[3];
      const std::string command = answer_.substr(i + 1, close - i - 1);
      const int read = std::sscanf(command.c_str(), "%15s %lf %lf %lf", name, &v[0], &v[1], &v[2]);
      if (read == 4 && std::string(name) == "beam" && beams_allowed()) beam(v[0], v[1], v[2]);
      const auto joint = kEffectorJoint.find(name);
      if (read == 2 && joint != kEffectorJoint.end()) joint_speed_[joint->second] = v[0];
      i = close + 1;
    }
  }

  // A beam is given in the team's own frame; the right team's frame is the field turned by pi.
  // The heading goes out in radians and is taken so here.
  void beam(double x, double y, double heading) {
    if (side_ == Left) {
      pose_ = Pose{x, y, heading};
    } else {
      pose_ = Pose{-x, -y, WrapAngle(heading + kPi)};
    }
  }

  void move_as_requested() {
    const double f = agent_->walk_f, s = agent_->walk_s;
    pose_.x += f * std::cos(pose_.heading) - s * std::sin(pose_.heading);
    pose_.y += f * std::sin(pose_.heading) + s * std::cos(pose_.heading);
    if (f == 0 && s == 0) pose_.heading = WrapAngle(pose_.heading + agent_->rot_angle);
  }

  Side side_;
  FieldSize field_;
  std::unique_ptr<NaoBehavior> agent_;
  std::string play_mode_ = "BeforeKickOff";
  double game_time_ = 0;
  int cycles_ = 0;
  std::string answer_;
  Pose pose_;
  std::optional<Pose> ball_;
  double acc_[3] = {0, 0, 9.81};
  double joint_deg_[NaoBehavior::JOINT_COUNT] = {};
  double joint_speed_[NaoBehavior::JOINT_COUNT] = {};  // rad/s, as commanded
  bool walk_started_ = false;
  bool walk_ended_ = false;
};

// The zero-speed commands of all arm and leg joints, as the player stops them.
inline const std::string kArmsAndLegsStopped =
    "(lae1 0)(rae1 0)(lae2 0)(rae2 0)(lae3 0)(rae3 0)(lae4 0)(rae4 0)(lle1 0)(rle1 0)(lle2 0)"
    "(rle2 0)(lle3 0)(rle3 0)(lle4 0)(rle4 0)(lle5 0)(rle5 0)(lle6 0)(rle6 0)";

// What the behaviour appended after the head scan's two commands.
inline std::string AfterHeadScan(const std::string& answer) {
  const size_t he2 = answer.find("(he2 ");
  return he2 == std::string::npos ? answer : answer.substr(answer.find(')', he2) + 1);
}

inline bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace scenario
