// The eight landmarks of the default 21 x 14 m field (other fields scale them: the corner flags
// with the length and width, the goal posts with the length and the goal width) and the camera
// height that projects a sighting onto the ground.
#pragma once

#include <cmath>

#include "world/field.h"

constexpr float F1L_X_COORD = -10.5f, F1L_Y_COORD = 7.0f;
constexpr float F2L_X_COORD = -10.5f, F2L_Y_COORD = -7.0f;
constexpr float F1R_X_COORD = 10.5f, F1R_Y_COORD = 7.0f;
constexpr float F2R_X_COORD = 10.5f, F2R_Y_COORD = -7.0f;
constexpr float G1L_X_COORD = -10.5f, G1L_Y_COORD = 1.0f;
constexpr float G1R_X_COORD = 10.5f, G1R_Y_COORD = 1.0f;
constexpr float G2L_X_COORD = -10.5f, G2L_Y_COORD = -1.0f;
constexpr float G2R_X_COORD = 10.5f, G2R_Y_COORD = -1.0f;

constexpr float kGoalPostHeight = 0.8f;  // the posts are seen at their top

// A landmark's place on a field: corner flags on the ground, goal posts at their top.
struct LandmarkPlace {
  float x, y, z;
};
// A landmark (VO_F1L to VO_G2R) on a field of the given size, from the default field's table.
LandmarkPlace PlaceOnField(const FieldSize& field, int id);

constexpr double NAO_HEIGHT = 0.54;            // camera above the ground, metres
constexpr double NAO_HEIGHT_SQUARED = 0.2916;  // as the projection uses it

// Distance on the ground to an object the camera reports at `dist`. An object closer than the
// camera height (the ball at the feet) takes the absolute value rather than failing.
inline double GroundDistance(float dist) {
  const float dist2 = dist * dist;
  return std::sqrt(std::fabs(dist2 - NAO_HEIGHT_SQUARED));
}
