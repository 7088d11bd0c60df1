// Self-localisation: five-cycle landmark windows, the position fix from two of them, the head
// and body heading, and the side the team plays on.
#include <cmath>
#include <initializer_list>

#include "agent/nao_behavior.h"
#include "world/angles.h"
#include "world/circles.h"
#include "world/landmarks.h"

namespace {
bool AnyInWindow(const NaoBehavior::VisionStatus_t* status, std::initializer_list<int> ids) {
  for (int id : ids) {
    if (status[id].nb_valid > 0) return true;
  }
  return false;
}
}  // namespace

void NaoBehavior::InterpreteObjectVision() {
  for (int id : {VO_G1L, VO_G1R, VO_G2L, VO_G2R, VO_F1L, VO_F1R, VO_F2L, VO_F2R}) {
    ObjectVisionToStatus(id);
  }

  // Neighbours along the boundary, B counter-clockwise after A: the field lies left of A to B.
  nb_best_id = 0;
  const auto localize_pair = [this](int a, int b) {
    Localize(a, landmark_xy[a][0], landmark_xy[a][1], b, landmark_xy[b][0], landmark_xy[b][1]);
  };
  localize_pair(VO_G1L, VO_G2L);
  localize_pair(VO_G2R, VO_G1R);
  localize_pair(VO_G2L, VO_F2L);
  localize_pair(VO_F2L, VO_F2R);
  localize_pair(VO_F2R, VO_G2R);
  localize_pair(VO_G1R, VO_F1R);
  localize_pair(VO_F1R, VO_F1L);
  localize_pair(VO_F1L, VO_G1L);

  LocalizeBall();
  CheckFieldSize();

  // Only when the server has not named the side (a real one does in its first game state): a
  // placed player faces the opponents' goal, so right landmarks in view mean it plays from the
  // left. Vision comes only every third cycle: the side waits for the first pass with a
  // landmark in some window instead of being fixed blind.
  if (!side_known) {
    const bool left = AnyInWindow(vision_status, {VO_G1L, VO_G2L, VO_F1L, VO_F2L});
    const bool right = AnyInWindow(vision_status, {VO_G1R, VO_G2R, VO_F1R, VO_F2R});
    if (left || right) {
      side_number = right ? 0 : 1;
      side_known = true;
    }
  }

  if (info_status.fix_cycle == cycle) {
    self_x = info_status.fix_x;
    self_y = info_status.fix_y;
    self_orientation = body_orientation;
    known_ball_x = ball_x;
    known_ball_y = ball_y;
    ball_distance = get_ball_distance();
  }

  if (TeamPlay()) LocateRobots();
  DrawBeliefs();
}

void NaoBehavior::ObjectVisionToStatus(int id) {
  VisionStatus_t& window = vision_status[id];
  const VisionSense_t& sense = vision_sense[id];
  const int s = window_slot;

  float x = 0, y = 0;
  bool valid = false;
  if (sense.seen) {
    const double ground = GroundDistance(sense.dist);
    const double angle = sense.phi * kPi / 180;
    x = static_cast<float>(std::cos(angle) * ground);
    y = static_cast<float>(std::sin(angle) * ground);
    // An absurd distance overflows; kept, it would spoil the window's sums for good.
    valid = std::isfinite(x) && std::isfinite(y);
    if (!valid) x = y = 0;
  }

  window.sum_x += x - window.win_x[s];
  window.sum_y += y - window.win_y[s];
  window.win_x[s] = x;
  window.win_y[s] = y;
  if (valid != window.win_valid[s]) window.nb_valid += valid ? 1 : -1;
  window.win_valid[s] = valid;
}

void NaoBehavior::Localize(int idA, float xA, float yA, int idB, float xB, float yB) {
  if (info_status.fix_cycle == cycle) return;  // the first pair that fixes wins
  const VisionStatus_t& a = vision_status[idA];
  const VisionStatus_t& b = vision_status[idB];
  if (a.nb_valid == 0 || b.nb_valid == 0) return;

  const float mxA = a.sum_x / a.nb_valid, myA = a.sum_y / a.nb_valid;
  const float mxB = b.sum_x / b.nb_valid, myB = b.sum_y / b.nb_valid;
  const float rA = std::sqrt(mxA * mxA + myA * myA);
  const float rB = std::sqrt(mxB * mxB + myB * myB);

  float x, y;
  if (TwoCircles(xA, yA, rA, xB, yB, rB, x, y) == TWO_CIRCLES_NONE) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;

  best_id1[nb_best_id] = idA;
  best_id2[nb_best_id] = idB;
  ++nb_best_id;
  info_status.fix_cycle = cycle;
  info_status.fix_x = x;
  info_status.fix_y = y;

  // A's bearing from the fix, less its bearing in the camera's view.
  head_orientation = WrapAngle(std::atan2(landmark_xy[idA][1] - y, landmark_xy[idA][0] - x) -
                               std::atan2(myA, mxA));
  body_orientation = WrapAngle(static_cast<float>(head_orientation - GetJointAngleRad(hj1)));
}
