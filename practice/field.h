// The field the practice server plays on (21 x 14 m unless told otherwise), its landmarks and
// lines, in the field frame (x towards the right team's goal, y to the left of +x, z up).
#pragma once

#include <array>

#include "practice/geometry.h"
#include "world/field.h"

namespace practice {

// Goals, centre circle and penalty areas keep their size on every field.
constexpr double kGoalDepth = 0.6;
constexpr double kGoalHeight = 0.8;
constexpr double kCentreCircleRadius = 1.8;
constexpr double kPenaltyAreaLength = 1.8;
constexpr double kPenaltyAreaHalfWidth = 1.95;

struct Landmark {
  const char* name;
  Vec3 position;  // goal posts at their top, corner flags at the ground
};

struct LineSegment {
  Vec3 a, b;
};

constexpr int kLandmarkCount = 8;
constexpr int kCentreCircleSegments = 10;
constexpr int kFieldLineCount = 5 + 6 + kCentreCircleSegments;

struct Field {
  explicit Field(const FieldSize& size = {});

  FieldSize size;
  double half_length, half_width, goal_half_width;
  // Names are absolute: F1L is the corner flag at (-half_length, half_width) for both teams.
  std::array<Landmark, kLandmarkCount> landmarks;
  // The border, the halfway line, both penalty areas and the centre circle as a polygon.
  std::array<LineSegment, kFieldLineCount> lines;
};

}  // namespace practice
