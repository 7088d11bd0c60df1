/*
 * Works out the fixed geometry of a field of the given size, with the origin at its centre:
 * landmarks at the corners and goals, the straight lines, and the centre circle as a ring of
 * chords.
 */
#include "practice/field.h"

#include <cmath>

namespace practice {

Field::Field(const FieldSize& field_size)
    : size(field_size),
      half_length(field_size.HalfLength()),
      half_width(field_size.HalfWidth()),
      goal_half_width(field_size.GoalHalfWidth()) {
  const double L = half_length, W = half_width, G = goal_half_width;
  landmarks = {{
      {"F1L", {-L, W, 0}},
      {"F2L", {-L, -W, 0}},
      {"F1R", {L, W, 0}},
      {"F2R", {L, -W, 0}},
      {"G1L", {-L, G, kGoalHeight}},
      {"G2L", {-L, -G, kGoalHeight}},
      {"G1R", {L, G, kGoalHeight}},
      {"G2R", {L, -G, kGoalHeight}},
  }};
  // P is the distance from the halfway line to the front of each penalty area.
  const double P = L - kPenaltyAreaLength, H = kPenaltyAreaHalfWidth;
  lines = {{
      {{-L, W, 0}, {L, W, 0}},
      {{-L, -W, 0}, {L, -W, 0}},
      {{-L, -W, 0}, {-L, W, 0}},
      {{L, -W, 0}, {L, W, 0}},
      {{0, -W, 0}, {0, W, 0}},
      {{-L, H, 0}, {-P, H, 0}},
      {{-L, -H, 0}, {-P, -H, 0}},
      {{-P, -H, 0}, {-P, H, 0}},
      {{L, H, 0}, {P, H, 0}},
      {{L, -H, 0}, {P, -H, 0}},
      {{P, -H, 0}, {P, H, 0}},
  }};
  for (int i = 0; i < kCentreCircleSegments; ++i) {
    const double a0 = 2 * kPi * i / kCentreCircleSegments;
    const double a1 = 2 * kPi * (i + 1) / kCentreCircleSegments;
    const double r = kCentreCircleRadius;
    // The 11 straight lines fill slots 0 to 10, so a line added above must raise this offset. The
    // last chord ends at angle 2π and closes the ring.
    lines[11 + i] = {{r * std::cos(a0), r * std::sin(a0), 0},
                     {r * std::cos(a1), r * std::sin(a1), 0}};
  }
}

}  // namespace practice
