// Builds what the camera would report from a known pose, and runs world-model passes the way the
// agent's cycle does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <optional>

#include "agent/nao_behavior.h"

namespace world_test {

constexpr double kPi = 3.141592653589793;

// Where the robot stands and where its camera looks (global heading, radians).
struct Pose {
  double x, y, head;
};

inline double Wrap(double angle) {
  while (angle < -kPi) angle += 2 * kPi;
  while (angle > kPi) angle -= 2 * kPi;
  return angle;
}

// The report of an object whose ground position is (ox, oy): distance from the camera (0.54 m
// above the ground) and horizontal angle in degrees.
inline NaoBehavior::VisionSense_t Sighting(const Pose& pose, double ox, double oy) {
  const double ground = std::hypot(ox - pose.x, oy - pose.y);
  const double bearing = std::atan2(oy - pose.y, ox - pose.x);
  NaoBehavior::VisionSense_t sense;
  sense.seen = true;
  sense.dist = static_cast<float>(std::sqrt(ground * ground + 0.2916));
  sense.phi = static_cast<float>(Wrap(bearing - pose.head) * 180 / kPi);
  return sense;
}

// An object at `ground` metres, `phi_deg` degrees left of the camera's direction.
inline NaoBehavior::VisionSense_t Relative(double ground, double phi_deg) {
  NaoBehavior::VisionSense_t sense;
  sense.seen = true;
  sense.dist = static_cast<float>(std::sqrt(ground * ground + 0.2916));
  sense.phi = static_cast<float>(phi_deg);
  return sense;
}

// One agent, its tables as the constructor leaves them.
class WorldTest : public ::testing::Test {
 protected:
  std::unique_ptr<NaoBehavior> agent = std::make_unique<NaoBehavior>();

  // The start of a cycle: a new cycle number, observations cleared, the window slot advanced.
  void StartCycle() {
    ++agent->cycle;
    agent->InitVisionSense();
  }

  void See(int id, const Pose& pose) {
    agent->vision_sense[id] = Sighting(pose, agent->landmark_xy[id][0], agent->landmark_xy[id][1]);
  }

  // One world-model pass in a new cycle, with the given landmarks seen from `pose`, and the ball
  // if it is given.
  void Pass(const Pose& pose, std::initializer_list<int> seen,
            std::optional<NaoBehavior::VisionSense_t> ball = std::nullopt) {
    StartCycle();
    for (int id : seen) See(id, pose);
    if (ball) agent->vision_sense[VO_BALL] = *ball;
    agent->InterpreteObjectVision();
  }

  // The head's yaw as the hinge joint perceptor would have stored it.
  void SetHeadYaw(double radians) {
    agent->hinge_joints[NaoBehavior::hj1].angle = static_cast<float>(radians * 180 / 3.1415926);
  }

  bool FixedThisCycle() const { return agent->info_status.fix_cycle == agent->cycle; }
};

}  // namespace world_test
