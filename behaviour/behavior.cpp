/*
 * Starts and continues the walks of the behaviour machines and answers the questions their
 * transition tests ask. A walk state calls walk_action each cycle: the first call turns a request
 * into a walk, and later ones keep the engine going until it stops. The answers are computed from
 * the agent's fields and tunables at each call. Nothing is cached here, and the flag that carries
 * a walk from cycle to cycle lives in the agent.
 */
#include "behaviour/behavior.h"

#include <cmath>

#include "agent/nao_behavior.h"

namespace {
constexpr float kUnusedWalkArgument = 0.18f;
}  // namespace

void Behavior::walk_action(bool& local_init, float period,
                           const std::function<std::optional<WalkRequest>()>& request) {
  if (!local_init) {
    const std::optional<WalkRequest> walk = request();
    if (!walk) return;
    // Set only once a request exists, so a state whose request gave no walk asks again at its next
    // call.
    local_init = true;
    agent->init_apply(walk->forward, walk->sideways, walk->rotation);
    agent->output_stream << agent->apply_walk(period, kUnusedWalkArgument);
    return;
  }
  agent->output_stream << agent->apply_walk(period, kUnusedWalkArgument);
  // Clearing the flag in the cycle the walk ends lets the next call request a new one.
  if (!agent->walk_is_active()) local_init = false;
}

float Behavior::walk_period() const {
  return static_cast<float>(agent->tunables.behaviour.walk_step_duration);
}

float Behavior::shot_period() const {
  return static_cast<float>(agent->tunables.behaviour.shot_step_duration);
}

float Behavior::close_distance() const {
  return static_cast<float>(agent->tunables.behaviour.ball_close_distance);
}

float Behavior::aligned_angle() const {
  return static_cast<float>(agent->tunables.behaviour.ball_aligned_angle);
}

void Behavior::standing_pose_start(AfterPose after) {
  if (agent->init_pose_done) return;
  if (!agent->stand2_motion.interpolate(0, agent->output_stream, agent)) {
    agent->init_pose_done = true;
    if (after == AfterPose::stop_joints) agent->ClearAllEffector(agent->output_stream);
  }
}

std::optional<WalkRequest> Behavior::side_step_to_ball_y(double band) const {
  const double y = agent->self_y;
  // The player's own y is tested, not the ball's. With sign -1, ball_y 1.0 and self_y 0.4, the
  // walk is -0.6, to the robot's right.
  if (y > band || y < -band) return std::nullopt;
  // Sideways is to the robot's left: +y for a team facing +x, -y for one facing -x.
  return WalkRequest{0, agent->OwnSideSign() * (agent->ball_y - agent->self_y), 0};
}

bool Behavior::idle() const {
  return !agent->walk_is_active() && !agent->kick_local_init;
}

bool Behavior::ball_seen() const {
  return agent->last_head_scan_swap_ball_seen;
}

float Behavior::ball_distance() const {
  return agent->ball_distance;
}

float Behavior::ball_angle() const {
  return agent->GetAlignBallAngle_Rel();
}

bool Behavior::ball_close() const {
  return ball_distance() <= close_distance();
}

bool Behavior::ball_far() const {
  return ball_distance() > close_distance();
}

bool Behavior::ball_aligned() const {
  return std::fabs(ball_angle()) <= aligned_angle();
}

bool Behavior::ball_misaligned() const {
  return std::fabs(ball_angle()) > aligned_angle();
}
