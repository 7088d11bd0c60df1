// The kick's geometry, and the kick motions and their playback.
#include "motion/kick.h"

#include <cmath>
#include <cstdio>

#include "agent/nao_behavior.h"
#include "walk/body_types.h"

namespace {
constexpr double kDegrees = M_PI / 180;
constexpr double kCameraAbove = 0.065;       // head centre, the camera, above the neck joint
constexpr int kKickApproachIncrements = 10;  // of the approach to a kick's first step

// How far the ball lies from its spot by the kicking foot.
GroundOffset OffSpot(GroundOffset ball_from_foot, KickFoot foot, const KickSpot& spot) {
  // The support foot is to the left of a right kicking foot, to the right of a left one.
  const double inward = foot == KickFoot::right ? spot.inside : -spot.inside;
  return {ball_from_foot.x - spot.ahead, ball_from_foot.y - inward};
}

// Leg angles for the leg models from the sensed joints (degrees): radians, hip, knee and
// ankle pitch with their model sign.
void LegAngles(NaoBehavior& agent, int first_joint, double* theta) {
  for (int j = 0; j < 6; ++j) {
    const auto id = static_cast<NaoBehavior::JointID>(first_joint + 2 * j);
    const double angle = agent.GetJointAngleRad(id);
    theta[j] = (j >= 2 && j <= 4) ? -angle : angle;
  }
}
}  // namespace

KickPlacement PlaceForKick(GroundOffset ball_from_left, GroundOffset ball_from_right,
                           const KickSpot& spot) {
  const GroundOffset left = OffSpot(ball_from_left, KickFoot::left, spot);
  const GroundOffset right = OffSpot(ball_from_right, KickFoot::right, spot);
  KickPlacement placement;
  const bool use_left = std::fabs(left.y) < std::fabs(right.y);
  const GroundOffset& off = use_left ? left : right;
  placement.foot = use_left ? KickFoot::left : KickFoot::right;
  placement.ready =
      std::fabs(off.x) <= spot.tolerance_ahead && std::fabs(off.y) <= spot.tolerance_side;
  // One walk goes one way only: across first, then along.
  if (std::fabs(off.y) > spot.tolerance_side) {
    placement.sideways = off.y;
  } else if (!placement.ready) {
    placement.forward = off.x;
  }
  return placement;
}

GroundOffset BallFromTorso(double distance, double horizontal, double vertical, double head_yaw,
                           double head_pitch) {
  // The camera's view direction, then the head's pitch (up is positive) and yaw.
  const double v = vertical * kDegrees, h = horizontal * kDegrees;
  const double cam_x = distance * std::cos(v) * std::cos(h);
  const double cam_y = distance * std::cos(v) * std::sin(h);
  const double cam_z = distance * std::sin(v) + kCameraAbove;
  const double pitch = head_pitch * kDegrees, yaw = head_yaw * kDegrees;
  const double x = cam_x * std::cos(pitch) - cam_z * std::sin(pitch);
  return {x * std::cos(yaw) - cam_y * std::sin(yaw), x * std::sin(yaw) + cam_y * std::cos(yaw)};
}

KickPlacement NaoBehavior::KickPlacementNow(const KickSpot& spot) {
  const VisionSense_t& ball = vision_sense[VO_BALL];
  const GroundOffset from_torso =
      BallFromTorso(ball.dist, ball.phi, ball.theta, GetJointAngleDeg(hj1), GetJointAngleDeg(hj2));
  const leg_geometry& legs = BodyType(robot_type).leg;
  double theta[6];
  Vector_<double> sole(0, 0, 0);
  Matrix_<double> rotation;
  LegAngles(*this, llj1, theta);
  nao_direct_geometric_model_left_leg(theta, sole, rotation, legs);
  const GroundOffset from_left{from_torso.x - sole[0], from_torso.y - sole[1]};
  LegAngles(*this, rlj1, theta);
  nao_direct_geometric_model_right_leg(theta, sole, rotation, legs);
  const GroundOffset from_right{from_torso.x - sole[0], from_torso.y - sole[1]};
  return PlaceForKick(from_left, from_right, spot);
}

void NaoBehavior::StartKick(KickFoot foot) {
  // The tools count these lines: a shot the walk pushed on is not a kick.
  std::fprintf(stderr, "kick: %s foot\n", foot == KickFoot::left ? "left" : "right");
  kick_playing = &kick_motion[static_cast<int>(foot)];
  kick_playing->current_step = 0;
  kick_approaching = true;
}

bool NaoBehavior::PlayKick() {
  if (kick_playing == nullptr) return false;
  if (kick_approaching) {
    // From whatever pose the player stands in (a walk's, the standing one), softly: driven
    // hard, a crouched robot straightening at once falls onto its back.
    kick_approaching = kick_playing->interpolate(0, output_stream, this, kKickApproachIncrements);
    return true;
  }
  if (kick_playing->next_quick(output_stream, this, tunables.motion.kick_speed_divisor)) {
    return true;
  }
  kick_playing = nullptr;
  return false;
}
