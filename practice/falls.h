// Falls that a kinematic body cannot have by itself: robots that meet push each other and may
// fall, and a robot falls now and then in play at the rates its situation has on the real
// server (measured there with scripts/real-falls; see README.md). Seeded, so that a match stays
// reproducible.
#pragma once

#include <optional>
#include <random>
#include <vector>

#include "practice/geometry.h"
#include "practice/robot.h"

namespace practice {

// Falls per player-minute of a standing robot, by its situation (the first that holds).
struct FallRates {
  double after_getup = 18;     // walking or turning, standing again less than kAfterGetup ago
  double near_opponent = 3.0;  // another team's torso within kNearTorso, moving or pushed
  double near_teammate = 1.0;  // a torso of its own team within kNearTorso, moving or pushed
  double at_ball = 1.3;        // the ball within kAtBall of the torso
  double walking = 0.37;       // moving at kMoving or faster, another torso within kCrowd
  // Turning on the spot and standing: none.
};

constexpr double kAfterGetup = 3.0;    // s
constexpr double kNearTorso = 0.5;     // m between torsos
constexpr double kAtBall = 0.3;        // m from the torso to the ball
constexpr double kMoving = 0.05;       // m/s
constexpr double kCrowd = 1.0;         // m: a robot walking alone, farther from all, keeps its feet
constexpr double kTurning = 30.0;      // degrees per second
constexpr double kTorsoContact = 0.2;  // m: standing torsos closer than this push each other apart

// A robot on the field as the model sees it.
struct FallCandidate {
  Robot* robot;
  int team;  // robots of one team share it
  int body;  // an index that stays the robot's from cycle to cycle
};

class FallModel {
 public:
  FallModel(bool enabled, unsigned seed);

  // After the bodies' step in play: pushes standing torsos apart that have come closer than
  // kTorsoContact, then knocks each standing robot over with its situation's chance. The
  // candidates come in play order, so that the draws do not depend on the order of connecting.
  // Does nothing when disabled.
  void step(const std::vector<FallCandidate>& robots, Vec3 ball, double time, double dt);

 private:
  // What the model remembers of a body from the cycle before.
  struct Track {
    bool seen = false;
    bool moved_from = false;  // x, y and heading are a standing robot's pose to measure from
    int getups = 0;
    double stood_at = -1e9;
    double x = 0, y = 0, heading = 0;
  };

  // Which robots were pushed.
  std::vector<bool> push_apart(const std::vector<FallCandidate>& robots);
  // The falls per minute of standing robot i in its situation, and which way it would fall
  // when its situation says (away from a robot it meets; either way otherwise).
  double rate(const std::vector<FallCandidate>& robots, size_t i, bool pushed, Vec3 ball,
              double time, double dt, std::optional<Posture>& onto);
  void remember(const FallCandidate& c, double time);

  bool enabled_;
  FallRates rates_;
  std::mt19937 random_;
  std::uniform_real_distribution<double> uniform_{0.0, 1.0};
  std::vector<Track> tracks_;  // by body index
};

}  // namespace practice
