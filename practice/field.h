// The field the practice server plays on: the player's 21 x 14 m field, its landmarks and
// lines, in the field frame (x towards the right team's goal, y to the left of +x, z up).
#pragma once

#include "practice/geometry.h"

namespace practice {

constexpr double kHalfLength = 10.5;
constexpr double kHalfWidth = 7.0;
constexpr double kGoalHalfWidth = 1.0;
constexpr double kGoalDepth = 0.6;
constexpr double kGoalHeight = 0.8;
constexpr double kCentreCircleRadius = 1.8;
constexpr double kPenaltyAreaLength = 1.8;
constexpr double kPenaltyAreaHalfWidth = 1.95;

struct Landmark {
  const char* name;
  Vec3 position;  // goal posts at their top, corner flags at the ground
};

// Names are absolute: F1L is the corner flag at (-10.5, 7) for both teams.
inline constexpr Landmark kLandmarks[8] = {
    {"F1L", {-kHalfLength, kHalfWidth, 0}},
    {"F2L", {-kHalfLength, -kHalfWidth, 0}},
    {"F1R", {kHalfLength, kHalfWidth, 0}},
    {"F2R", {kHalfLength, -kHalfWidth, 0}},
    {"G1L", {-kHalfLength, kGoalHalfWidth, kGoalHeight}},
    {"G2L", {-kHalfLength, -kGoalHalfWidth, kGoalHeight}},
    {"G1R", {kHalfLength, kGoalHalfWidth, kGoalHeight}},
    {"G2R", {kHalfLength, -kGoalHalfWidth, kGoalHeight}},
};

struct LineSegment {
  Vec3 a, b;
};

constexpr int kCentreCircleSegments = 10;
constexpr int kFieldLineCount = 5 + 6 + kCentreCircleSegments;

// The border, the halfway line, both penalty areas and the centre circle as a polygon.
const LineSegment* field_lines();

}  // namespace practice
